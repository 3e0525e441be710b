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
using test::FakePortListObserver;
using test::FakeRunControl;
using test::HeardLine;
using test::RunEnded;

const std::string kDefaultFile = "03F8\r\n02F8\r\n03E8\r\n02E8\r\n";
const std::vector<uint16_t> kDefaults = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
const std::string kFullListLine = "Maximum number of ports 16\r\n";

struct Host {
  FakeConsole console;
  FakePortListFile file;
  FakeRunControl control;
  FakePortListObserver observer;
  PortTable table = {};

  std::vector<uint16_t> load() {
    ReportWriter out(console, control);
    loadPortList(table, file, out, &observer);
    out.flush();
    return bases();
  }

  std::vector<uint16_t> bases() const {
    std::vector<uint16_t> listed;
    for (PortIndex n = 1; n <= table.count; ++n)
      listed.push_back(table.ports[n].base);
    return listed;
  }
};

std::string lines(const std::vector<std::string>& texts, const std::string& end = "\r\n") {
  std::string content;
  for (const std::string& text : texts)
    content += text + end;
  return content;
}

std::string distinctLines(int how_many, const std::string& between = "") {
  std::vector<std::string> texts;
  for (int k = 1; k <= how_many; ++k) {
    if (!between.empty())
      texts.push_back(between);
    texts.push_back(hexWord(static_cast<uint16_t>(0x100 + k)).chars);
  }
  return lines(texts);
}

std::vector<uint16_t> distinctBases(int how_many) {
  std::vector<uint16_t> bases;
  for (int k = 1; k <= how_many; ++k)
    bases.push_back(static_cast<uint16_t>(0x100 + k));
  return bases;
}

// Lines 1, 3, 5, ... of distinctLines(n, between): what the observer hears.
std::vector<HeardLine> everyOtherLine(int how_many, const std::string& text) {
  std::vector<HeardLine> heard;
  for (int k = 0; k < how_many; ++k)
    heard.push_back({static_cast<uint32_t>(2 * k + 1), text});
  return heard;
}

struct ReadCase {
  const char* name;
  std::optional<std::string> content;
  std::vector<uint16_t> bases;
  bool rewritten;  // the file ends as the default list
  bool fullListLine;
  std::vector<HeardLine> skipped = {};  // what the observer hears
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
    EXPECT_EQ(host.observer.heard, c.skipped) << "read in chunks of " << chunk;
  }
}

// 258 digits: the first 252 and the 3F8 behind them would once have been
// read as 3F8, the first 255 characters of the line.
const std::string kLongLine = std::string(252, '0') + "3F8" + "999";
const HeardLine kLongLineHeard = {1, std::string(kShownLineLength, '0'), true};
const std::string kBlanks(300, ' ');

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
        // A line of blanks looks empty and is taken as empty: it ends the
        // list, here before any address, so the file yields none.
        ReadCase{"BlanksOnlyLineIsEmpty", lines({"   ", "3F8 "}), kDefaults, true, false},
        ReadCase{"BlanksOnlyLineEndsTheList", lines({"3F8", " \t ", "2F8"}), {0x3F8}, false, false},
        ReadCase{"BlanksAroundTheDigits",
                 lines({"3F8 ", "  2F8", "\t3E8\t", " \t2E8 \t "}),
                 {0x3F8, 0x2F8, 0x3E8, 0x2E8},
                 false,
                 false},
        ReadCase{"LowerCase", lines({"2f8", "abcd"}), {0x2F8, 0xABCD}, false, false},
        ReadCase{"OneToFourDigits",
                 lines({"1", "12", "123", "1234", "FFFF"}),
                 {0x1, 0x12, 0x123, 0x1234, 0xFFFF},
                 false,
                 false},
        ReadCase{"CarriageReturnAlone", lines({"3F8", "2F8"}, "\r"), {0x3F8, 0x2F8}, false, false},
        ReadCase{"LineFeedAlone", lines({"3F8", "2F8"}, "\n"), {0x3F8, 0x2F8}, false, false},
        ReadCase{"MixedLineEnds",
                 std::string("3F8\r\n2F8\n3E8\r2E8\r\n"),
                 {0x3F8, 0x2F8, 0x3E8, 0x2E8},
                 false,
                 false},
        // CR LF is one line end; an LF after it ends an empty line.
        ReadCase{"LineFeedAfterCrLfEndsAnEmptyLine",
                 std::string("3F8\r\n\n2F8\r\n"),
                 {0x3F8},
                 false,
                 false},
        // LF CR is two line ends, the second ending an empty line.
        ReadCase{"LineFeedThenCarriageReturnEndsAnEmptyLine",
                 std::string("3F8\n\r2F8\n"),
                 {0x3F8},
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
        ReadCase{"CtrlZEndsASkippedLine",
                 std::string("COM1\x1A"
                             "3F8\r\n"),
                 kDefaults,
                 false,
                 false,
                 {{1, "COM1"}}},
        ReadCase{"NoLineEndAtTheEnd", std::string("3F8\r\n2F8"), {0x3F8, 0x2F8}, false, false},
        ReadCase{"NoLineEndAfterASkippedLine",
                 std::string("3F8\r\nCOM2"),
                 {0x3F8},
                 false,
                 false,
                 {{2, "COM2"}}},
        // A line is judged whole, however long: never by a part of it.
        ReadCase{"LongLineIsSkippedWhole",
                 kLongLine + "\r\n2F8\r\n",
                 {0x2F8},
                 false,
                 false,
                 {kLongLineHeard}},
        ReadCase{"CtrlZInALongLine",
                 kLongLine + "\x1A\r\n2F8\r\n",
                 kDefaults,
                 false,
                 false,
                 {kLongLineHeard}},
        ReadCase{"LongBlanksAroundAnAddress",
                 kBlanks + "3F8" + kBlanks + "\r\n2F8\r\n",
                 {0x3F8, 0x2F8},
                 false,
                 false},
        ReadCase{"HexPrefixIsNotAnAddress",
                 lines({"0x3F8", "2F8"}),
                 {0x2F8},
                 false,
                 false,
                 {{1, "0x3F8"}}},
        ReadCase{"HexSuffixIsNotAnAddress",
                 lines({"3F8", "2F8h", "3E8"}),
                 {0x3F8, 0x3E8},
                 false,
                 false,
                 {{2, "2F8h"}}},
        ReadCase{"PortNameIsNotAnAddress",
                 lines({"3F8", "2F8", "COM1", "3E8"}),
                 {0x3F8, 0x2F8, 0x3E8},
                 false,
                 false,
                 {{3, "COM1"}}},
        ReadCase{"FiveDigitsAreNotAnAddress",
                 lines({"003F8", "12345", "2F8"}),
                 {0x2F8},
                 false,
                 false,
                 {{1, "003F8"}, {2, "12345"}}},
        ReadCase{
            "BlanksBetweenDigits", lines({"3 F8", "2F8"}), {0x2F8}, false, false, {{1, "3 F8"}}},
        // Only space and tab are blanks; a vertical tab, a form feed, a NUL or
        // a byte order mark makes the line something else.
        ReadCase{"OtherControlsAndNonAscii",
                 lines({"\v3F8", "3F8\f", std::string("3F8\0", 4),
                        "\xEF\xBB\xBF"
                        "2F8",
                        "3E8"}),
                 {0x3E8},
                 false,
                 false,
                 {{1, "\v3F8"},
                  {2, "3F8\f"},
                  {3, std::string("3F8\0", 4)},
                  {4,
                   "\xEF\xBB\xBF"
                   "2F8"}}},
        // Only junk: the defaults for this run, and the user's file is kept.
        ReadCase{"OnlySkippedLinesLeaveTheFileAlone",
                 lines({"COM1", "COM2"}),
                 kDefaults,
                 false,
                 false,
                 {{1, "COM1"}, {2, "COM2"}}},
        ReadCase{"SkippedLineThenEmptyLine",
                 lines({"COM1", "", "3F8"}),
                 kDefaults,
                 false,
                 false,
                 {{1, "COM1"}}},
        ReadCase{"SkippedLineThenZero",
                 lines({"COM1", "0", "3F8"}),
                 kDefaults,
                 false,
                 false,
                 {{1, "COM1"}}},
        // The empty first line ends the list before the junk is read.
        ReadCase{"EmptyFirstLineBeforeASkippedLine", lines({"", "COM1"}), kDefaults, true, false},
        ReadCase{"SkippedLinesDoNotEndTheList",
                 lines({"3F8", "x", "2F8", "y", "2F8", "3E8"}),
                 {0x3F8, 0x2F8},
                 false,
                 false,
                 {{2, "x"}, {4, "y"}}},
        ReadCase{"SixteenLines", distinctLines(16), distinctBases(16), false, true},
        ReadCase{"TwentyLines", distinctLines(20), distinctBases(16), false, true},
        ReadCase{"FifteenLines", distinctLines(15), distinctBases(15), false, false},
        // Skipped lines take no place: sixteen addresses among sixteen junk
        // lines fill the list, and nothing after the sixteenth is read.
        ReadCase{"SkippedLinesTakeNoPlaceInTheList", distinctLines(20, "COM"), distinctBases(16),
                 false, true, everyOtherLine(16, "COM")},
        ReadCase{"NothingAfterTheSixteenthIsRead", distinctLines(16) + "COM1\r\n",
                 distinctBases(16), false, true}),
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

// A list read before the run, then taken by it, gives what the run's own
// reading gives: the same bases, the same output and the same file. The
// reading ahead writes, prints and polls nothing, and names the same
// skipped lines; the run does not read the file again.
TEST(PortList, ReadingAheadGivesWhatTheRunsOwnReadingGives) {
  struct Case {
    const char* what;
    std::optional<std::string> content;
    long failReadAfter = -1;
    bool failOpen = false;
    bool failClose = false;
  };
  const Case cases[] = {
      {"no file", std::nullopt},
      {"an empty file", std::string()},
      {"a file that cannot be opened", "3F8\r\n", -1, true},
      {"two lines", "3F8\r\n2F8\r\n"},
      {"a repeated base ends the list", "3F8\r\n2F8\r\n3F8\r\n3E8\r\n"},
      {"twenty lines", distinctLines(20)},
      {"sixteen lines and a close error", distinctLines(16), -1, false, true},
      {"a read error part-way", "3F8\r\n2F8\r\n3E8\r\n", 6},
      {"Ctrl-Z after the first line",
       "3F8\x1A"
       "2F8\r\n"},
      {"a base above 3FF", "E000\r\n"},
      {"LF line ends and a skipped line", "3F8\nCOM2\n2F8\n"},
      {"skipped lines only", "COM1\r\nCOM2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Host direct;
    direct.file.content = c.content;
    direct.file.failReadAfter = c.failReadAfter;
    direct.file.failOpen = c.failOpen;
    direct.file.failClose = c.failClose;
    direct.file.readChunk = 5;
    Host ahead = direct;
    const std::vector<uint16_t> listed = direct.load();

    PortTable read = {};
    const PortListOutcome outcome = readPortList(read, ahead.file, nullptr, &ahead.observer);
    EXPECT_EQ(ahead.file.creates, 0);
    EXPECT_EQ(ahead.control.polls, 0);
    EXPECT_EQ(ahead.observer.heard, direct.observer.heard);

    const int opensAhead = ahead.file.opens;
    ReportWriter out(ahead.console, ahead.control);
    takePortList(ahead.table, read, outcome, ahead.file, out);
    out.flush();
    EXPECT_EQ(ahead.file.opens, opensAhead) << "the run read the file again";
    EXPECT_EQ(ahead.bases(), listed);
    EXPECT_EQ(ahead.console.output, direct.console.output);
    EXPECT_EQ(ahead.file.creates, direct.file.creates);
    EXPECT_EQ(ahead.file.content, direct.file.content);
  }
}

// Whether the observer hears a line or nobody listens, the list is the same.
TEST(PortList, NoObserverReadsTheSameList) {
  const std::string content = "COM1\r\n3F8\r\n0x2F8\r\n2F8\r\n";
  Host heard;
  heard.file.content = content;
  Host unheard;
  unheard.file.content = content;
  ReportWriter out(unheard.console, unheard.control);
  loadPortList(unheard.table, unheard.file, out);
  EXPECT_EQ(unheard.bases(), heard.load());
  EXPECT_EQ(heard.observer.heard.size(), 2u);
}

}  // namespace
}  // namespace zeltra
