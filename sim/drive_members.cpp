// com.vorn.Focus1 on the optics daemon: focus drive, margins, IR compensation, FBC.
#include "simulator.h"

namespace optics_sim {

void register_drive_members(Members &) {}

}  // namespace optics_sim
