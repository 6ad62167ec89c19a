// The image daemon's FieldOfView object.
#include "simulator.h"

namespace optics_sim {

void register_fov_members(Members &) {}

}  // namespace optics_sim
