// The image daemon's focus object, continuous and installation modes.
#include "simulator.h"

namespace optics_sim {

void register_focus_members(Members &) {}

}  // namespace optics_sim
