// com.vorn.Optics2 on the optics daemon: calibration, reset, driver status.
#include "simulator.h"

namespace optics_sim {

void register_maintenance_members(Members &) {}

}  // namespace optics_sim
