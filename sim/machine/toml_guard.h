// A screen a machine description passes before the TOML reader sees it.
// Some text drives toml++ 3.3 into undefined behaviour or a crash instead of
// a result: a non-ASCII character where it looks for whitespace (its Unicode
// whitespace table has holes that end in an "unreachable" branch), and
// nesting so deep that the recursion that walks and frees the tree runs off
// the stack. The screen refuses those, and text too large to be a
// description, naming the line they are on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zeltra::sim {

// The largest description read: every real one is a few kilobytes.
inline constexpr size_t kMaxDescriptionBytes = size_t{1} << 20;

// The deepest nesting let through, counting each header and key segment and
// each array or inline table. The format's deepest key needs seven.
inline constexpr uint32_t kMaxTomlNesting = 64;

struct TomlScreenFault {
  uint32_t line = 0;  // 1-based; 0 when it is about the text as a whole
  std::string message;
};

// The first part of `text` the TOML reader must not be given, or nothing.
std::optional<TomlScreenFault> screenToml(std::string_view text);

}  // namespace zeltra::sim
