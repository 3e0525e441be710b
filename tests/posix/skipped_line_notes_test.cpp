#include "platform/posix/skipped_line_notes.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace zeltra::posix {
namespace {

SkippedLine lineOf(uint32_t number, const std::string& text, bool cut = false) {
  return {number, reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint8_t>(text.size()),
          cut};
}

TEST(SkippedLineMessage, NamesTheFileTheLineAndItsTextSafely) {
  struct Case {
    uint32_t number;
    std::string text;
    bool cut;
    std::string message;
  };
  const Case cases[] = {
      {3, "COM1", false, "TALVIREN.CFG:3: not a hex address: \"COM1\"\n"},
      {1, "0x3F8", false, "TALVIREN.CFG:1: not a hex address: \"0x3F8\"\n"},
      {70000, "x", false, "TALVIREN.CFG:70000: not a hex address: \"x\"\n"},
      {2, "", false, "TALVIREN.CFG:2: not a hex address: \"\"\n"},
      {4, "say \"3F8\" \\ here", false,
       "TALVIREN.CFG:4: not a hex address: \"say \\\"3F8\\\" \\\\ here\"\n"},
      {5, "\t3F8\x1B[2J\x7F", false,
       "TALVIREN.CFG:5: not a hex address: \"\\x093F8\\x1B[2J\\x7F\"\n"},
      {6,
       "\xEF\xBB\xBF"
       "3F8",
       false, "TALVIREN.CFG:6: not a hex address: \"\\xEF\\xBB\\xBF3F8\"\n"},
      {7, std::string("3F8\0", 4), false, "TALVIREN.CFG:7: not a hex address: \"3F8\\x00\"\n"},
      {8, "0000000000", true, "TALVIREN.CFG:8: not a hex address: \"0000000000\"...\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(skippedLineMessage("TALVIREN.CFG", lineOf(c.number, c.text, c.cut)), c.message);
}

TEST(SkippedLineNotes, WritesEachMessageToItsDescriptor) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    SkippedLineNotes notes("run/TALVIREN.CFG", fds[1]);
    notes.lineSkipped(lineOf(1, "COM1"));
    notes.lineSkipped(lineOf(4, "COM2"));
  }
  close(fds[1]);
  std::string written;
  char buffer[256];
  for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;)
    written.append(buffer, static_cast<size_t>(got));
  close(fds[0]);
  EXPECT_EQ(written,
            "run/TALVIREN.CFG:1: not a hex address: \"COM1\"\n"
            "run/TALVIREN.CFG:4: not a hex address: \"COM2\"\n");
}

}  // namespace
}  // namespace zeltra::posix
