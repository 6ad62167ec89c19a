// com.vorn.Zoom1 on the optics daemon: magnification, speed, trace mode, stop.
#include "simulator.h"

namespace optics_sim {

void register_zoom_members(Members &) {}

}  // namespace optics_sim
