// Reading the port list ahead of the run: the reading pass writes nothing, and
// the run proper then sees exactly the results the reading pass saw.
#include "platform/linux/port_list_preread.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_host.h"
#include "portlist/port_list.h"
#include "report/report_writer.h"

namespace zeltra::linux_host {
namespace {

using test::FakePortListFile;

// Every result the reading side gives, in order, until it stops giving bytes.
std::vector<int> drain(PortListFile& file, std::string& bytes, uint16_t capacity) {
  std::vector<int> results{static_cast<int>(file.openForReading())};
  uint8_t buffer[64];
  for (int k = 0; k < 100; ++k) {
    int16_t got = file.read(buffer, capacity);
    results.push_back(got);
    if (got <= 0)
      break;
    bytes.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(got));
  }
  results.push_back(file.close());
  return results;
}

TEST(PortListPreread, ReplayGivesWhatTheFileGave) {
  struct Case {
    const char* what;
    std::optional<std::string> content;
    long failReadAfter;
    bool failClose;
    bool failOpen = false;
  };
  const Case cases[] = {
      {"a short list", "3F8\r\n2F8\r\n", -1, false},
      {"no file", std::nullopt, -1, false},
      {"a file that cannot be opened", "3F8\r\n", -1, false, true},
      {"an empty file", "", -1, false},
      {"a read error part-way", "3F8\r\n2F8\r\n3E8\r\n", 7, false},
      {"a close error", "3F8\r\n", -1, true},
      {"several chunks", std::string(150, '7'), -1, false},
  };
  for (const Case& c : cases) {
    FakePortListFile direct;
    direct.content = c.content;
    direct.failReadAfter = c.failReadAfter;
    direct.failClose = c.failClose;
    direct.failOpen = c.failOpen;
    direct.readChunk = 13;
    FakePortListFile recorded = direct;

    std::string directBytes, replayedBytes, recordedBytes;
    std::vector<int> expected = drain(direct, directBytes, 64);

    PortListReading reading;
    RecordingPortListFile recorder(recorded, reading);
    EXPECT_EQ(drain(recorder, recordedBytes, 64), expected) << c.what;

    FakePortListFile untouched;
    ReplayingPortListFile replay(untouched, reading);
    EXPECT_EQ(drain(replay, replayedBytes, 64), expected) << c.what;
    EXPECT_EQ(replayedBytes, directBytes) << c.what;
    EXPECT_EQ(untouched.operations, 0) << c.what;
  }
}

TEST(PortListPreread, ReplayAfterTheRecordingFails) {
  PortListReading reading;
  FakePortListFile file;
  file.content = "3F8\r\n";
  RecordingPortListFile recorder(file, reading);
  ASSERT_EQ(recorder.openForReading(), PortListOpen::Opened);
  ASSERT_TRUE(recorder.close());

  FakePortListFile untouched;
  ReplayingPortListFile replay(untouched, reading);
  uint8_t buffer[8];
  EXPECT_EQ(replay.openForReading(), PortListOpen::Opened);
  EXPECT_EQ(replay.read(buffer, sizeof buffer), -1);  // never recorded
  EXPECT_FALSE(replay.close());
  // An open the reading pass never saw is a failure, not a missing file:
  // the run proper must not write the default list over a file unseen.
  EXPECT_EQ(replay.openForReading(), PortListOpen::Failed);
  EXPECT_EQ(untouched.operations, 0);
}

TEST(PortListPreread, TheReadingPassCreatesNothingAndTheRunDoes) {
  FakePortListFile file;  // no TALVIREN.CFG: the run writes the default list
  PortListReading reading;
  PortTable table = prereadPortList(file, reading);
  EXPECT_EQ(file.creates, 0);
  EXPECT_FALSE(file.content.has_value());
  EXPECT_EQ(table.count, 4);
  EXPECT_EQ(table.ports[1].base, 0x3F8);

  ReplayingPortListFile replay(file, reading);
  EXPECT_EQ(replay.openForReading(), PortListOpen::Missing);
  ASSERT_TRUE(replay.create());
  const uint8_t line[] = {'0', '3', 'F', '8', '\r', '\n'};
  ASSERT_TRUE(replay.write(line, sizeof line));
  ASSERT_TRUE(replay.close());
  EXPECT_EQ(file.creates, 1);
  EXPECT_EQ(file.content, "03F8\r\n");
}

TEST(PortListPreread, AnOverlongFileReadsAsAReadError) {
  FakePortListFile file;
  file.content = std::string(kMaxPortListBytes + 100, 'A');
  file.readChunk = 60000;
  PortListReading reading;
  RecordingPortListFile recorder(file, reading);
  ASSERT_EQ(recorder.openForReading(), PortListOpen::Opened);
  static uint8_t buffer[60000];
  size_t total = 0;
  int16_t got = 0;
  for (int k = 0; k < 100 && (got = recorder.read(buffer, 30000)) > 0; ++k)
    total += static_cast<size_t>(got);
  EXPECT_EQ(got, -1);
  EXPECT_GE(total, kMaxPortListBytes);
  EXPECT_LT(total, kMaxPortListBytes + 30000);
}

}  // namespace
}  // namespace zeltra::linux_host

namespace zeltra::linux_host {
namespace {

// Loading the port list from the replay gives the table the reading pass
// computed the grants from, and writes the default list where loading it
// from the file itself would.
TEST(PortListPreread, TheRunProperListsExactlyThePreReadPorts) {
  std::string sixteen;
  for (int k = 1; k <= 20; ++k)
    sixteen += std::to_string(100 + k) + "\r\n";
  struct Case {
    const char* what;
    std::optional<std::string> content;
    long failReadAfter;
    bool failOpen = false;
  };
  const Case cases[] = {
      {"no file", std::nullopt, -1},
      {"a file that cannot be opened", "3F8\r\n", -1, true},
      {"two lines", "3F8\r\n2F8\r\n", -1},
      {"a repeated base ends the list", "3F8\r\n2F8\r\n3F8\r\n3E8\r\n", -1},
      {"twenty lines", sixteen, -1},
      {"a read error part-way", "3F8\r\n2F8\r\n3E8\r\n", 6},
      {"Ctrl-Z after the first line",
       "3F8\x1A"
       "2F8\r\n",
       -1},
      {"a base above 3FF", "E000\r\n", -1},
  };
  for (const Case& c : cases) {
    FakePortListFile file;
    file.content = c.content;
    file.failReadAfter = c.failReadAfter;
    file.failOpen = c.failOpen;
    file.readChunk = 5;
    FakePortListFile direct = file;

    PortListReading reading;
    PortTable preread = prereadPortList(file, reading);
    EXPECT_EQ(file.creates, 0) << c.what;

    test::FakeConsole console;
    test::FakeRunControl control;
    ReportWriter out(console, control);
    ReplayingPortListFile replay(file, reading);
    PortTable run = {};
    loadPortList(run, replay, out);

    PortTable reference = {};
    test::FakeConsole referenceConsole;
    ReportWriter referenceOut(referenceConsole, control);
    loadPortList(reference, direct, referenceOut);

    ASSERT_EQ(run.count, preread.count) << c.what;
    ASSERT_EQ(run.count, reference.count) << c.what;
    for (PortIndex i = 1; i <= run.count; ++i) {
      EXPECT_EQ(run.ports[i].base, preread.ports[i].base) << c.what;
      EXPECT_EQ(run.ports[i].base, reference.ports[i].base) << c.what;
    }
    EXPECT_EQ(console.output, referenceConsole.output) << c.what;
    EXPECT_EQ(file.creates, direct.creates) << c.what;
    EXPECT_EQ(file.content, direct.content) << c.what;
  }
}

}  // namespace
}  // namespace zeltra::linux_host
