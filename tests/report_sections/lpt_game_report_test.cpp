// The parallel and game port section: what is read and written, and what it says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_page_text.h"
#include "fake_host.h"
#include "report/lpt_game_report.h"
#include "report/report_writer.h"
#include "scripted_port_io.h"

namespace zeltra {
namespace {

using test::Access;
using test::cp866Lines;
using test::in;
using test::out;

struct SectionRun {
  std::string text;
  std::vector<Access> accesses;
};

SectionRun printSection(test::ScriptedPortIo& io) {
  test::FakeConsole console;
  test::FakeRunControl control;
  ReportWriter writer(console, control);
  printParallelAndGamePorts(io, writer);
  writer.flush();
  return {console.output, io.accesses()};
}

std::vector<Access> gameTries(int reads, uint8_t last) {
  std::vector<Access> accesses;
  for (int k = 1; k <= reads; ++k) {
    accesses.push_back(out(0x201, 0x00));
    accesses.push_back(in(0x201, k == reads ? last : 0xFF));
  }
  return accesses;
}

TEST(LptGameReportTest, StatusFFIsAbsentAndAnyOtherValueDetected) {
  struct Case {
    uint8_t lpt1, lpt2, lpt3;
    const char* lines;
  };
  const Case cases[] = {
      {0xFF, 0xFF, 0xFF, "LPT1 отсутствует\nLPT2 отсутствует\nLPT3 отсутствует\n"},
      {0x00, 0xFE, 0x7F, "LPT1 обнаружен\nLPT2 обнаружен\nLPT3 обнаружен\n"},
      {0xFF, 0xDF, 0xFF, "LPT1 отсутствует\nLPT2 обнаружен\nLPT3 отсутствует\n"},
      {0x87, 0xFF, 0x00, "LPT1 обнаружен\nLPT2 отсутствует\nLPT3 обнаружен\n"},
  };
  for (const Case& c : cases) {
    test::ScriptedPortIo io;
    io.answer(0x379, c.lpt1);
    io.answer(0x279, c.lpt2);
    io.answer(0x3BD, c.lpt3);
    io.answer(0x201, 0xF0);
    SectionRun run = printSection(io);
    EXPECT_EQ(run.text, cp866Lines(std::string("-- LPT --\n") + c.lines + "Game port обнаружен\n"));
    std::vector<Access> expected = {in(0x379, c.lpt1), in(0x279, c.lpt2), in(0x3BD, c.lpt3)};
    for (Access a : gameTries(1, 0xF0))
      expected.push_back(a);
    EXPECT_EQ(test::describe(run.accesses), test::describe(expected));
  }
}

TEST(LptGameReportTest, GamePortFoundOnFirstOrHundredthReadOrAbsentAfterHundred) {
  struct Case {
    const char* name;
    std::vector<uint8_t> reads;  // what port 0x201 answers, then 0xFF
    int tries;
    uint8_t last;
    const char* line;
  };
  const Case cases[] = {
      {"first read", {0xFC}, 1, 0xFC, "Game port обнаружен\n"},
      {"first read 0x00", {0x00}, 1, 0x00, "Game port обнаружен\n"},
      {"hundredth read", std::vector<uint8_t>(99, 0xFF), 100, 0x7F, "Game port обнаружен\n"},
      {"never", {}, 100, 0xFF, "Game port отсутствует\n"},
  };
  for (const Case& c : cases) {
    test::ScriptedPortIo io;
    std::vector<uint8_t> reads = c.reads;
    if (c.tries == 100 && c.last != 0xFF)
      reads.push_back(c.last);
    io.queue(0x201, reads);
    io.answer(0x201, 0xFF);
    io.answer(0x379, 0x00);
    SectionRun run = printSection(io);
    EXPECT_EQ(run.text, cp866Lines(std::string("-- LPT --\nLPT1 обнаружен\nLPT2 отсутствует\n"
                                               "LPT3 отсутствует\n") +
                                   c.line))
        << c.name;
    std::vector<Access> game(run.accesses.begin() + 3, run.accesses.end());
    EXPECT_EQ(test::describe(game), test::describe(gameTries(c.tries, c.last))) << c.name;
  }
}

}  // namespace
}  // namespace zeltra
