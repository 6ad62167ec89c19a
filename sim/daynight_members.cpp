// com.vorn.DayNight1 on the optics daemon.
#include "simulator.h"

namespace optics_sim {

void register_daynight_members(Members &) {}

}  // namespace optics_sim
