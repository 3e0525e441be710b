#include "sim/machine/checked_toml.h"

#include <cmath>
#include <sstream>

namespace zeltra::sim::checked_toml {

const char* typeName(toml::node_type type) {
  switch (type) {
    case toml::node_type::table:
      return "a table";
    case toml::node_type::array:
      return "an array";
    case toml::node_type::string:
      return "a string";
    case toml::node_type::integer:
      return "an integer";
    case toml::node_type::floating_point:
      return "a floating-point number";
    case toml::node_type::boolean:
      return "a boolean";
    default:
      return "a date or time";
  }
}

std::string hexNumber(uint32_t value) {
  std::ostringstream out;
  out << "0x" << std::uppercase << std::hex << value;
  return out.str();
}

const toml::node* Section::node(std::string_view key) {
  bool seen = false;
  for (const std::string& k : known_)
    seen = seen || k == key;
  if (!seen)
    known_.emplace_back(key);
  return table_.get(key);
}

void Section::fail(const toml::node& at, std::string_view key, const std::string& message) {
  context_.fail(lineOf(at), keyPath(key), message);
}

bool Section::wrongType(const toml::node& at, std::string_view key, const char* expected) {
  fail(at, key, std::string("expected ") + expected + ", found " + typeName(at.type()));
  return true;
}

void Section::flag(std::string_view key, bool& out) {
  const toml::node* at = node(key);
  if (at == nullptr || context_.failed())
    return;
  if (const auto* value = at->as_boolean()) {
    out = value->get();
  } else {
    wrongType(*at, key, "true or false");
  }
}

void Section::text(std::string_view key, std::string& out) {
  const toml::node* at = node(key);
  if (at == nullptr || context_.failed())
    return;
  if (const auto* value = at->as_string()) {
    out = value->get();
  } else {
    wrongType(*at, key, "a string");
  }
}

void Section::microseconds(std::string_view key, Time& out, double min, double max,
                           const char* what) {
  const toml::node* at = node(key);
  if (at == nullptr || context_.failed())
    return;
  double us;
  if (const auto* i = at->as_integer()) {
    us = static_cast<double>(i->get());
  } else if (const auto* f = at->as_floating_point()) {
    us = f->get();
  } else {
    wrongType(*at, key, "a number of microseconds");
    return;
  }
  if (!(us >= min) || us > max) {
    fail(*at, key,
         "out of range: must be " + (what != nullptr
                                         ? std::string(what)
                                         : std::string(min > 0 ? "above 0" : "0 or more") +
                                               " and at most 1e12 microseconds"));
    return;
  }
  out = static_cast<Time>(std::llround(us * 1000.0));
}

void Section::optionalMicroseconds(std::string_view key, std::optional<Time>& out) {
  if (table_.get(key) == nullptr) {
    node(key);
    return;
  }
  Time t = 0;
  microseconds(key, t);
  out = t;
}

std::optional<Section> Section::table(std::string_view key) {
  const toml::node* at = node(key);
  if (at == nullptr || context_.failed())
    return std::nullopt;
  if (const toml::table* t = at->as_table())
    return Section(context_, *t, keyPath(key));
  wrongType(*at, key, "a table");
  return std::nullopt;
}

const toml::array* Section::array(std::string_view key) {
  const toml::node* at = node(key);
  if (at == nullptr || context_.failed())
    return nullptr;
  if (const toml::array* a = at->as_array())
    return a;
  wrongType(*at, key, "an array");
  return nullptr;
}

std::vector<int64_t> Section::listedIntegers(const toml::array& list, std::string_view key,
                                             int64_t max, const char* kind, const char* what) {
  std::vector<int64_t> values;
  for (size_t i = 0; i < list.size() && !context_.failed(); ++i) {
    const toml::node& element = *list.get(i);
    std::string path = std::string(key) + "[" + std::to_string(i) + "]";
    const auto* value = element.as_integer();
    if (value == nullptr) {
      wrongType(element, path, kind);
    } else if (value->get() < 0 || value->get() > max) {
      fail(element, path, std::to_string(value->get()) + " is not " + what);
    } else {
      values.push_back(value->get());
    }
  }
  return values;
}

void Section::irqList(std::string_view key, uint16_t& out) {
  const toml::array* list = array(key);
  if (list == nullptr)
    return;
  uint16_t word = 0;
  for (int64_t line : listedIntegers(*list, key, 15, "an IRQ number", "an IRQ line (0 to 15)"))
    word = static_cast<uint16_t>(word | 1u << line);
  if (!context_.failed())
    out = word;
}

void Section::byteList(std::string_view key, size_t most, std::vector<uint8_t>& out,
                       const char* what) {
  const toml::array* list = array(key);
  if (list == nullptr)
    return;
  if (list->size() > most) {
    fail(*node(key), key,
         std::to_string(list->size()) + " bytes, at most " + std::to_string(most) + ": " + what);
    return;
  }
  std::vector<uint8_t> bytes;
  for (int64_t value : listedIntegers(*list, key, 0xFF, "a byte", "a byte (0 to 0xFF)"))
    bytes.push_back(static_cast<uint8_t>(value));
  if (!context_.failed())
    out = bytes;
}

void Section::finish() {
  if (context_.failed())
    return;
  const toml::key* first = nullptr;
  for (auto&& [key, value] : table_) {
    bool known = false;
    for (const std::string& k : known_)
      known = known || k == key.str();
    if (known)
      continue;
    if (first == nullptr || key.source().begin.line < first->source().begin.line)
      first = &key;
  }
  if (first == nullptr)
    return;
  std::string expected;
  for (const std::string& k : known_)
    expected += (expected.empty() ? "" : ", ") + k;
  context_.fail(first->source().begin.line, keyPath(first->str()),
                "unknown key (known here: " + expected + ")");
}

}  // namespace zeltra::sim::checked_toml
