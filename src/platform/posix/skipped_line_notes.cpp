#include "platform/posix/skipped_line_notes.h"

#include <utility>

#include "platform/posix/write_all.h"

namespace zeltra::posix {

namespace {

void appendShown(std::string& message, uint8_t byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  if (byte == '"' || byte == '\\') {
    message += '\\';
    message += static_cast<char>(byte);
  } else if (byte >= 0x20 && byte < 0x7F) {
    message += static_cast<char>(byte);
  } else {
    message += "\\x";
    message += kDigits[byte >> 4];
    message += kDigits[byte & 0x0F];
  }
}

}  // namespace

std::string skippedLineMessage(const std::string& fileName, const SkippedLine& line) {
  std::string message = fileName + ":" + std::to_string(line.number) + ": not a hex address: \"";
  for (uint8_t k = 0; k < line.length; ++k)
    appendShown(message, line.text[k]);
  message += line.cut ? "\"...\n" : "\"\n";
  return message;
}

SkippedLineNotes::SkippedLineNotes(std::string fileName, int fd)
    : fileName_(std::move(fileName)), fd_(fd) {}

void SkippedLineNotes::lineSkipped(const SkippedLine& line) {
  // Standard error may be gone: the run goes on without the note.
  const std::string message = skippedLineMessage(fileName_, line);
  writeAll(fd_, message.data(), message.size());
}

}  // namespace zeltra::posix
