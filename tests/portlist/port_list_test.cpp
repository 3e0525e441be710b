#include "portlist/port_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/hex_text.h"
#include "fake_host.h"

namespace zeltra {
namespace {

using test::FakeConsole;
using test::FakePortListFile;
using test::FakeRunControl;
using test::RunEnded;

const std::string kDefaultFile = "03F8\r\n02F8\r\n03E8\r\n02E8\r\n";
const std::vector<uint16_t> kDefaults = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
const std::string kFullListLine = "Maximum number of ports 16\r\n";

struct Host {
  FakeConsole console;
  FakePortListFile file;
  FakeRunControl control;
  PortTable table = {};

  std::vector<uint16_t> load() {
    ReportWriter out(console, control);
    loadPortList(table, file, out);
    out.flush();
    std::vector<uint16_t> bases;
    for (PortIndex n = 1; n <= table.count; ++n)
      bases.push_back(table.ports[n].base);
    return bases;
  }
};

std::string lines(const std::vector<std::string>& texts, const std::string& end = "\r\n") {
  std::string content;
  for (const std::string& text : texts)
    content += text + end;
  return content;
}

std::string distinctLines(int how_many) {
  std::vector<std::string> texts;
  for (int k = 1; k <= how_many; ++k)
    texts.push_back(hexWord(static_cast<uint16_t>(0x100 + k)).chars);
  return lines(texts);
}

std::vector<uint16_t> distinctBases(int how_many) {
  std::vector<uint16_t> bases;
  for (int k = 1; k <= how_many; ++k)
    bases.push_back(static_cast<uint16_t>(0x100 + k));
  return bases;
}

struct ReadCase {
  const char* name;
  std::optional<std::string> content;
  std::vector<uint16_t> bases;
  bool rewritten;  // the file ends as the default list
  bool fullListLine;
};

class PortListReading : public testing::TestWithParam<ReadCase> {};

TEST_P(PortListReading, ListsTheAddressesTheRulesGive) {
  const ReadCase& c = GetParam();
  for (uint16_t chunk : {uint16_t{1}, uint16_t{3}, uint16_t{128}}) {
    Host host;
    host.file.content = c.content;
    host.file.readChunk = chunk;
    EXPECT_EQ(host.load(), c.bases) << "read in chunks of " << chunk;
    EXPECT_EQ(host.file.content, c.rewritten ? std::optional(kDefaultFile) : c.content);
    EXPECT_EQ(host.console.output, c.fullListLine ? kFullListLine : "");
  }
}

const std::string kLongLine = std::string(252, '0') + "3F8" + "999";

INSTANTIATE_TEST_SUITE_P(
    Cases, PortListReading,
    testing::Values(
        ReadCase{"NoFile", std::nullopt, kDefaults, true, false},
        ReadCase{"TwoLines", lines({"3F8", "2F8"}), {0x3F8, 0x2F8}, false, false},
        ReadCase{
            "RepeatEndsTheList", lines({"3F8", "2F8", "3F8", "3E8"}), {0x3F8, 0x2F8}, false, false},
        ReadCase{"EmptyLineEndsTheList", lines({"3F8", "", "2F8"}), {0x3F8}, false, false},
        ReadCase{"ZeroEndsTheList", lines({"3F8", "0000", "2F8"}), {0x3F8}, false, false},
        ReadCase{"EmptyFile", std::string(), kDefaults, true, false},
        ReadCase{"FirstLineZero", lines({"0", "3F8"}), kDefaults, true, false},
        ReadCase{"FirstLineEmpty", lines({"", "3F8"}), kDefaults, true, false},
        ReadCase{"BlanksAreDigits", lines({"   ", "3F8 "}), {0xEEF0, 0x3F70}, false, false},
        ReadCase{"LowerCase", lines({"2f8"}), {0x2F8}, false, false},
        ReadCase{"CarriageReturnAlone", lines({"3F8", "2F8"}, "\r"), {0x3F8, 0x2F8}, false, false},
        ReadCase{"LoneLineFeedIsACharacter", lines({"3F8", "2F8"}, "\n"), {0x2F5A}, false, false},
        ReadCase{"OnlyOneLineFeedBelongsToTheLineEnd",
                 std::string("3F8\r\n\n2F8\r\n"),
                 {0x3F8, 0xA2F8},
                 false,
                 false},
        ReadCase{"CtrlZAfterDigits",
                 std::string("3F8\x1A"
                             "2F8\r\n"),
                 {0x3F8},
                 false,
                 false},
        ReadCase{"CtrlZAtTheStart",
                 std::string("\x1A"
                             "3F8\r\n"),
                 kDefaults, true, false},
        ReadCase{"NoLineEndAtTheEnd", std::string("3F8\r\n2F8"), {0x3F8, 0x2F8}, false, false},
        ReadCase{"LongLineCutAt255AndRestSkipped",
                 kLongLine + "\r\n2F8\r\n",
                 {0x3F8, 0x2F8},
                 false,
                 false},
        ReadCase{"CtrlZInTheSkippedRest", kLongLine + "\x1A\r\n2F8\r\n", {0x3F8}, false, false},
        ReadCase{"SixteenLines", distinctLines(16), distinctBases(16), false, true},
        ReadCase{"TwentyLines", distinctLines(20), distinctBases(16), false, true},
        ReadCase{"FifteenLines", distinctLines(15), distinctBases(15), false, false}),
    [](const testing::TestParamInfo<ReadCase>& instance) {
      return std::string(instance.param.name);
    });

TEST(PortList, FullListStopsReadingAtTheSixteenthAddress) {
  Host host;
  host.file.content = distinctLines(16) + "\x1A";
  host.file.readChunk = 1;
  host.load();
  // 16 lines of "01xx\r\n": the last read delivers the LF of line 16, and
  // the Ctrl-Z behind it is never fetched.
  EXPECT_EQ(host.file.operations, 1 + 16 * 6 + 1);
}

struct FailureCase {
  const char* name;
  void (*arrange)(FakePortListFile&);
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class PortListFileErrors : public testing::TestWithParam<FailureCase> {};

// Only a missing file is created. A file that is there but cannot be
// opened (access denied, too many open files, a disk error) holds a list the
// user wrote, and a read or close error may be passing (a disk not ready
// yet): in every such case the file keeps the list it holds and only this
// run uses the defaults.
TEST_P(PortListFileErrors, SelectTheDefaults) {
  const FailureCase& c = GetParam();
  Host host;
  host.file.content = lines({"3F8", "2F8", "3E8"});
  c.arrange(host.file);
  const std::optional<std::string> asFound = host.file.content;
  EXPECT_EQ(host.load(), kDefaults);
  EXPECT_EQ(host.file.content, asFound);
  EXPECT_EQ(host.file.creates, 0);
  EXPECT_EQ(host.console.output, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PortListFileErrors,
    testing::Values(FailureCase{"OpenFails", [](FakePortListFile& f) { f.failOpen = true; }},
                    FailureCase{"OpenFailsWithNoFileThere",
                                [](FakePortListFile& f) {
                                  f.content = std::nullopt;
                                  f.failOpen = true;
                                }},
                    FailureCase{"ReadFailsAtOnce",
                                [](FakePortListFile& f) { f.failReadAfter = 0; }},
                    FailureCase{"ReadFailsPartWay",
                                [](FakePortListFile& f) {
                                  f.failReadAfter = 7;
                                  f.readChunk = 2;
                                }},
                    FailureCase{"CloseFails", [](FakePortListFile& f) { f.failClose = true; }},
                    FailureCase{"CloseFailsAfterAnEmptyFile",
                                [](FakePortListFile& f) {
                                  f.content = std::string();
                                  f.failClose = true;
                                }}),
    [](const testing::TestParamInfo<FailureCase>& instance) {
      return std::string(instance.param.name);
    });

TEST(PortList, CloseErrorAfterSixteenAddressesStillGivesTheDefaults) {
  Host host;
  host.file.content = distinctLines(16);
  host.file.failClose = true;
  EXPECT_EQ(host.load(), kDefaults);
  EXPECT_EQ(host.console.output, kFullListLine);
  EXPECT_EQ(host.file.content, distinctLines(16));
}

TEST(PortList, DefaultListIsWrittenInOnePiece) {
  Host host;
  host.load();
  EXPECT_EQ(host.file.content, kDefaultFile);
  // open (refused), create, one write, close
  EXPECT_EQ(host.file.operations, 4);
}

// However writing the default list fails, the run goes on with the
// defaults, and the file is never left holding part of the list: the next
// run would trust it and test fewer ports. An empty file gives the defaults
// again.
TEST(PortList, FileThatCannotBeWrittenIsNeverLeftCutShort) {
  struct Case {
    const char* name;
    void (*arrange)(FakePortListFile&);
    std::optional<std::string> after;
  };
  const Case cases[] = {
      {"create fails", [](FakePortListFile& f) { f.failCreate = true; }, std::nullopt},
      {"write fails at once", [](FakePortListFile& f) { f.failWriteAfter = 0; }, ""},
      {"write fails part-way", [](FakePortListFile& f) { f.failWriteAfter = 10; }, ""},
      {"write fails on the last byte", [](FakePortListFile& f) { f.failWriteAfter = 23; }, ""},
      {"close of the written file fails",
       [](FakePortListFile& f) { f.failCloseAfterWriting = true; }, ""},
  };
  for (const Case& c : cases) {
    Host host;
    c.arrange(host.file);
    EXPECT_EQ(host.load(), kDefaults) << c.name;
    EXPECT_EQ(host.file.content, c.after) << c.name;
    EXPECT_EQ(host.console.output, "") << c.name;
  }
}

TEST(PortList, BannerWriteFailureIsForgottenAndRewritesNothing) {
  Host host;
  host.console.failAtWrite = 1;
  host.file.content = lines({"3F8"});
  ReportWriter out(host.console, host.control);
  out.text("ZELTRA the check.");
  out.endLine();
  loadPortList(host.table, host.file, out);
  out.text("after");
  out.flush();
  EXPECT_EQ(host.table.count, 1);
  EXPECT_EQ(host.file.creates, 0);
  // The line end after the failed banner write was dropped by the latch.
  EXPECT_EQ(host.console.output, "after");
}

// A console break at every poll in turn ends the run with 255 before the
// next file operation, and leaves TALVIREN.CFG as it was found or holding the
// whole default list: never a list cut short. Either way the next run lists
// the four defaults, or the list the file held.
TEST(PortList, ConsoleBreakNeverLeavesAListCutShort) {
  const std::optional<std::string> asFound[] = {std::nullopt, std::string(), std::string("0\r\n"),
                                                lines({"3F8", "2F8"})};
  for (const std::optional<std::string>& content : asFound) {
    Host reference;
    reference.file.content = content;
    reference.file.readChunk = 1;
    const std::vector<uint16_t> listed = reference.load();
    const int polls = reference.control.polls;
    ASSERT_GE(polls, 2);

    for (int poll = 1; poll <= polls; ++poll) {
      SCOPED_TRACE(testing::Message() << "break at poll " << poll << " of " << polls << " with "
                                      << testing::PrintToString(content));
      Host host;
      host.file.content = content;
      host.file.readChunk = 1;
      host.control.breakAtPoll = poll;
      try {
        host.load();
        ADD_FAILURE() << "the break did not end the run";
      } catch (const RunEnded& ended) {
        EXPECT_EQ(ended.exitCode, 255);
      }
      EXPECT_EQ(host.control.polls, poll) << "polled after the break";
      EXPECT_TRUE(host.file.content == content || host.file.content == kDefaultFile)
          << "left " << testing::PrintToString(host.file.content);

      Host next;
      next.file.content = host.file.content;
      EXPECT_EQ(next.load(), listed);
    }
  }
}

}  // namespace
}  // namespace zeltra
