// Where zeltra-sim gets its machine: a built-in preset or a TOML file.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "machine_description.h"

namespace zeltra::sim::cli {

struct PresetLine {
  std::string name;
  std::string summary;
};

// The presets, in the order --list-machines shows them.
std::vector<PresetLine> presetLines();

// The preset of that name, or else the description read from that file;
// on failure a message that says what is wrong and where.
std::variant<MachineDescription, std::string> loadDescription(const std::string& nameOrPath);

}  // namespace zeltra::sim::cli
