#include "report/report_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_host.h"

namespace zeltra {
namespace {

using test::FakeConsole;
using test::FakeRunControl;
using test::RunEnded;

struct Host {
  FakeConsole console;
  FakeRunControl control;
};

TEST(ReportWriter, NumbersAreRightAlignedAndNeverCut) {
  struct Case {
    uint32_t value;
    uint8_t width;
    std::string text;
  };
  const Case cases[] = {
      {0, 0, "0"},           {5, 0, "5"},
      {42, 5, "   42"},      {42, 2, "42"},
      {123456, 3, "123456"}, {4294967295u, 0, "4294967295"},
      {0, 1, "0"},           {7, 255, std::string(254, ' ') + "7"},
  };
  for (const Case& c : cases) {
    Host host;
    ReportWriter out(host.console, host.control);
    out.number(c.value, c.width);
    EXPECT_EQ(host.console.output, c.text) << c.value << " in width " << int{c.width};
  }
}

TEST(ReportWriter, MicrosecondsHaveExactlyTwoDecimals) {
  struct Case {
    uint32_t hundredths;
    std::string text;
  };
  const Case cases[] = {{0, "0.00"},     {50, "0.50"},          {84, "0.84"},         {100, "1.00"},
                        {1006, "10.06"}, {5492466, "54924.66"}, {5447711, "54477.11"}};
  for (const Case& c : cases) {
    Host host;
    ReportWriter out(host.console, host.control);
    out.microseconds(HundredthsOfMicrosecond{c.hundredths});
    EXPECT_EQ(host.console.output, c.text);
  }
}

TEST(ReportWriter, LinesEndInCarriageReturnLineFeed) {
  Host host;
  ReportWriter out(host.console, host.control);
  out.text("COM");
  out.number(1);
  out.endLine();
  out.endLine();
  EXPECT_EQ(host.console.output, "COM1\r\n\r\n");
}

TEST(ReportWriter, CharacterDeviceGetsEveryWriteAtOnce) {
  Host host;
  ReportWriter out(host.console, host.control);
  out.text("ab");
  EXPECT_EQ(host.console.output, "ab");
  out.number(12, 4);
  EXPECT_EQ(host.console.output, "ab  12");
  out.text("");  // nothing to pass on
  EXPECT_EQ(host.console.writes, 2);
}

TEST(ReportWriter, FileIsWrittenInBlocksAndAtTheEnd) {
  Host host;
  host.console.characterDevice = false;
  ReportWriter out(host.console, host.control);
  const std::string line(99, 'x');
  std::string expected;
  for (int k = 0; k < 20; ++k) {
    out.text(line.c_str());
    out.endLine();
    expected += line + "\r\n";
  }
  EXPECT_LT(host.console.output.size(), expected.size());
  EXPECT_EQ(host.console.output, expected.substr(0, host.console.output.size()));
  EXPECT_LE(host.console.writes, 4);
  out.flush();
  EXPECT_EQ(host.console.output, expected);
}

TEST(ReportWriter, WritesAfterAFailureDoNothing) {
  for (bool characterDevice : {true, false}) {
    Host host;
    host.console.characterDevice = characterDevice;
    host.console.failAtWrite = 2;  // only that one write fails
    ReportWriter out(host.console, host.control);
    out.beginPortList();
    out.text("one");
    out.flush();
    out.text("two");
    out.flush();
    out.text("three");
    out.endLine();
    out.flush();
    EXPECT_EQ(host.console.output, "one");
    EXPECT_EQ(host.console.writes, 2) << "character device " << characterDevice;
  }
}

TEST(ReportWriter, BannerFailureIsClearedWhenThePortListStepBegins) {
  for (bool characterDevice : {true, false}) {
    Host host;
    host.console.characterDevice = characterDevice;
    host.console.failAtWrite = 1;
    ReportWriter out(host.console, host.control);
    out.text("ZELTRA the check.");
    out.endLine();
    out.beginPortList();
    out.text("report");
    out.endLine();
    out.flush();
    EXPECT_EQ(host.console.output, "report\r\n") << "character device " << characterDevice;
  }
}

TEST(ReportWriter, FailureAfterThePortListStepBeganStays) {
  Host host;
  host.console.failAtWrite = 2;
  ReportWriter out(host.console, host.control);
  out.text("banner");
  out.beginPortList();
  out.text("lost");
  out.text("also lost");
  out.flush();
  EXPECT_EQ(host.console.output, "banner");
}

TEST(ReportWriter, ConsoleBreakFlushesAndEndsWith255BeforeTheWrite) {
  Host host;
  host.console.characterDevice = false;
  host.control.breakAtPoll = 3;
  ReportWriter out(host.console, host.control);
  out.text("ZELTRA");
  out.endLine();
  try {
    out.text("never written");
    FAIL() << "the break did not end the run";
  } catch (const RunEnded& ended) {
    EXPECT_EQ(ended.exitCode, 255);
  }
  EXPECT_EQ(host.console.output, "ZELTRA\r\n");
}

TEST(ReportWriter, EveryConsoleOperationPollsTheBreak) {
  Host host;
  ReportWriter out(host.console, host.control);
  out.text("a");
  out.number(1, 3);
  out.microseconds(HundredthsOfMicrosecond{1});
  out.endLine();
  EXPECT_EQ(host.control.polls, 4);
  out.beginPortList();
  out.flush();
  EXPECT_EQ(host.control.polls, 4);
}

}  // namespace
}  // namespace zeltra
