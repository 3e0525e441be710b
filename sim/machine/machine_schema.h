// The machine-description format: what each key of a description means and
// the limits a real PC sets on it, read through the checked TOML reader.
#pragma once

#include "sim/machine/checked_toml.h"
#include "sim/machine/machine_description.h"

namespace zeltra::sim {

// Reads the whole description in `root` into `d`; the first fault found is
// left in `context`, and the description is then incomplete.
void readMachine(checked_toml::Context& context, const toml::table& root, MachineDescription& d);

}  // namespace zeltra::sim
