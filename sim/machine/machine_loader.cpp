#include "sim/machine/machine_loader.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "sim/machine/checked_toml.h"
#include "sim/machine/machine_schema.h"
#include "sim/machine/presets.h"
#include "sim/machine/toml_guard.h"

namespace zeltra::sim {

namespace {

std::string baseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

LoadResult failure(LoadError error) {
  LoadResult result;
  result.error = std::move(error);
  return result;
}

}  // namespace

std::string LoadError::describe() const {
  std::string text = file;
  if (line != 0)
    text += ":" + std::to_string(line);
  text += ": ";
  if (!key.empty())
    text += key + ": ";
  return text + message;
}

LoadResult parseMachine(std::string_view text, const std::string& sourceName) {
  if (std::optional<TomlScreenFault> fault = screenToml(text))
    return failure({sourceName, fault->line, "", fault->message});
  try {
    toml::parse_result parsed = toml::parse(text, sourceName);
    if (!parsed) {
      const toml::parse_error& e = parsed.error();
      return failure({sourceName, e.source().begin.line, "",
                      "TOML syntax error: " + std::string(e.description())});
    }
    checked_toml::Context context(sourceName);
    MachineDescription d;
    readMachine(context, parsed.table(), d);
    if (context.failed())
      return failure(context.error());
    LoadResult result;
    result.machine = std::move(d);
    return result;
  } catch (const std::exception& e) {
    return failure({sourceName, 0, "", std::string("could not be read: ") + e.what()});
  }
}

LoadResult loadMachineFile(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    return failure(
        {path, 0, "", "not a machine description file (no such file, or not a regular file)"});
  }
  if (std::filesystem::file_size(path, error) > kMaxDescriptionBytes && !error) {
    return failure({path, 0, "", "larger than 1 MiB: a machine description is a few kilobytes"});
  }
  std::ifstream file(path, std::ios::binary);
  if (!file)
    return failure({path, 0, "", "cannot open the machine description file"});
  std::ostringstream contents;
  contents << file.rdbuf();
  if (file.bad())
    return failure({path, 0, "", "cannot read the machine description file"});
  LoadResult result = parseMachine(contents.str(), path);
  if (result.machine && result.machine->name.empty())
    result.machine->name = baseName(path);
  return result;
}

LoadResult loadMachine(const std::string& nameOrPath) {
  if (const Preset* preset = findPreset(nameOrPath)) {
    LoadResult result = parseMachine(preset->toml, "preset " + std::string(preset->name));
    if (result.machine && result.machine->name.empty())
      result.machine->name = preset->name;
    if (result.machine && result.machine->summary.empty())
      result.machine->summary = preset->summary;
    return result;
  }
  std::error_code error;
  if (!std::filesystem::exists(nameOrPath, error)) {
    std::string names;
    for (const Preset& preset : presets()) {
      names += (names.empty() ? "" : ", ") + std::string(preset.name);
    }
    return failure({nameOrPath, 0, "", "no such preset or file (presets: " + names + ")"});
  }
  return loadMachineFile(nameOrPath);
}

}  // namespace zeltra::sim
