// Reads a machine description from TOML text, a file or a preset name. The
// format is described in MACHINE-FORMAT.md beside this file. A bad
// description yields an error naming the file, line and key, never a
// machine and never an exception.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/machine/machine_description.h"

namespace zeltra::sim {

struct LoadError {
  std::string file;   // the file name, or "preset NAME"
  uint32_t line = 0;  // 1-based; 0 when the error is about the file as a whole
  std::string key;    // dotted path such as "uart[1].plug.rts_cts.delay_us"; may be empty
  std::string message;

  // "file:line: key: message", for a person to act on.
  std::string describe() const;
};

struct LoadResult {
  std::optional<MachineDescription> machine;
  std::optional<LoadError> error;

  // True when a machine was read.
  explicit operator bool() const { return machine.has_value(); }
};

// Parses a description from TOML text; `sourceName` names it in errors.
LoadResult parseMachine(std::string_view text, const std::string& sourceName);

// Reads and parses a description file.
LoadResult loadMachineFile(const std::string& path);

// A preset by its name, or else a description file by its path.
LoadResult loadMachine(const std::string& nameOrPath);

}  // namespace zeltra::sim
