// The built-in machine descriptions: TOML text kept in the program and read
// by the same loader as a description file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zeltra::sim {

struct Preset {
  std::string_view name;
  std::string_view summary;  // one line for a preset list
  std::string_view toml;
};

// The machine used when none is named.
inline constexpr std::string_view kDefaultPreset = "typical";

// Every preset, the default first.
const std::vector<Preset>& presets();

// The preset with this name, or null.
const Preset* findPreset(std::string_view name);

}  // namespace zeltra::sim
