// A checked reader of TOML tables: typed getters that check a value's type
// and range, know which keys a table may hold, and keep the first fault found
// as a LoadError that names the file, the line and the dotted key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/bus/scheduler.h"
#include "sim/machine/machine_loader.h"

// Parse failures come back as values, so nothing is thrown out of toml++.
#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

namespace zeltra::sim::checked_toml {

// The longest time a description may give: about eleven days of virtual time.
inline constexpr double kMaxMicroseconds = 1e12;

// "a table", "an integer"...: the kind of a node, for messages.
const char* typeName(toml::node_type type);

// 0x3F8: a number as the descriptions write port addresses and bit masks.
std::string hexNumber(uint32_t value);

// The line a node starts on, 1-based.
inline uint32_t lineOf(const toml::node& node) {
  return node.source().begin.line;
}

// The first error found; once there is one, every later check is skipped.
class Context {
 public:
  // Faults will name `file`.
  explicit Context(std::string file) : file_(std::move(file)) {}

  // Keeps this fault unless an earlier one is kept already.
  void fail(uint32_t line, const std::string& key, const std::string& message) {
    if (error_)
      return;
    error_ = LoadError{file_, line, key, message};
  }
  // Whether a fault is kept, and the fault (only when one is).
  bool failed() const { return error_.has_value(); }
  const LoadError& error() const { return *error_; }

 private:
  std::string file_;
  std::optional<LoadError> error_;
};

// One TOML table with the keys it may hold; reading a key marks it known,
// and finish() reports the first key (in file order) that nothing read.
class Section {
 public:
  Section(Context& context, const toml::table& table, std::string path)
      : context_(context), table_(table), path_(std::move(path)) {}

  // The dotted path of `key` in this table, as errors name it.
  std::string keyPath(std::string_view key) const {
    return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
  }

  // The line the table starts on.
  uint32_t line() const { return lineOf(table_); }

  // Where the first fault of the whole description is kept.
  Context& context() { return context_; }

  // The node under `key`, or null; the key becomes known either way.
  const toml::node* node(std::string_view key);

  // Records a fault at `at`, under `key` of this table.
  void fail(const toml::node& at, std::string_view key, const std::string& message);

  // Records "expected ..., found ..." for a node of the wrong kind; true.
  bool wrongType(const toml::node& at, std::string_view key, const char* expected);

  // An integer from `min` to `max` into `out`; `what` words the range in a fault.
  // The getters leave `out` as it is when the key is absent or at fault.
  template <typename T>
  void integer(std::string_view key, int64_t min, int64_t max, T& out, const char* what = nullptr) {
    const toml::node* at = node(key);
    if (at == nullptr || context_.failed())
      return;
    const auto* value = at->as_integer();
    if (value == nullptr) {
      wrongType(*at, key, "an integer");
      return;
    }
    int64_t v = value->get();
    if (v < min || v > max) {
      std::string range = what != nullptr
                              ? std::string(what)
                              : "between " + std::to_string(min) + " and " + std::to_string(max);
      fail(*at, key, std::to_string(v) + " is out of range: must be " + range);
      return;
    }
    out = static_cast<T>(v);
  }

  // true or false.
  void flag(std::string_view key, bool& out);

  // A string.
  void text(std::string_view key, std::string& out);

  // A time in microseconds (integer or fraction) from `min` to `max`, kept
  // in nanoseconds; `what` words the range in a fault.
  void microseconds(std::string_view key, Time& out, double min = 0, double max = kMaxMicroseconds,
                    const char* what = nullptr);

  // A time in microseconds, set only when the key is there.
  void optionalMicroseconds(std::string_view key, std::optional<Time>& out);

  // A sub-table, or nothing when absent or of the wrong type.
  std::optional<Section> table(std::string_view key);

  // An array, or null when absent or of the wrong type.
  const toml::array* array(std::string_view key);

  // A list of IRQ numbers as a word with one bit per line.
  void irqList(std::string_view key, uint16_t& out);

  // A list of at most `most` bytes, 0 to 0xFF; `what` says why in a fault.
  void byteList(std::string_view key, size_t most, std::vector<uint8_t>& out, const char* what);

  // Records the first key, in file order, that no getter asked for.
  void finish();

 private:
  // The integers of `list`, the array under `key`, each from 0 to `max`; an
  // element of another kind is a fault that expects `kind`, one out of
  // range a fault that it is not `what`.
  std::vector<int64_t> listedIntegers(const toml::array& list, std::string_view key, int64_t max,
                                      const char* kind, const char* what);

  Context& context_;
  const toml::table& table_;
  std::string path_;
  std::vector<std::string> known_;
};

// Calls `each(section, index)` for every table of an array of tables.
template <typename Each>
void forEachTable(Section& parent, std::string_view key, Each each) {
  const toml::array* list = parent.array(key);
  if (list == nullptr)
    return;
  for (size_t i = 0; i < list->size() && !parent.context().failed(); ++i) {
    const toml::node& element = *list->get(i);
    std::string path = std::string(key) + "[" + std::to_string(i) + "]";
    const toml::table* table = element.as_table();
    if (table == nullptr) {
      parent.wrongType(element, path, "a table");
      return;
    }
    Section section(parent.context(), *table, parent.keyPath(path));
    each(section, i);
    section.finish();
  }
}

}  // namespace zeltra::sim::checked_toml
