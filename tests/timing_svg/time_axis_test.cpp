// The axis of the timing diagram: quiet stretches cut down to breaks, never
// an edge inside one, one scale outside them, and times written as a person
// reads them.
#include "sim/trace/time_axis.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace zeltra::sim {
namespace {

constexpr double kWidth = 1000;

// Pieces follow each other without a gap and fill the width; every cut piece
// is a break's width, holds no event inside, and the rest share one scale.
void expectSoundLayout(const TimeAxis& axis, Time from, Time to, const std::vector<Time>& events) {
  const std::vector<TimeAxis::Piece>& pieces = axis.pieces();
  ASSERT_FALSE(pieces.empty());
  EXPECT_EQ(pieces.front().from, from);
  EXPECT_EQ(pieces.back().to, to);
  EXPECT_DOUBLE_EQ(pieces.front().x0, 0);
  EXPECT_NEAR(pieces.back().x1, kWidth, 1e-6);
  for (size_t i = 0; i < pieces.size(); ++i) {
    const TimeAxis::Piece& piece = pieces[i];
    if (i > 0) {
      EXPECT_EQ(piece.from, pieces[i - 1].to);
      EXPECT_DOUBLE_EQ(piece.x0, pieces[i - 1].x1);
    }
    if (piece.cut) {
      EXPECT_NEAR(piece.x1 - piece.x0, TimeAxis::kBreakWidth, 1e-6);
      for (Time at : events)
        EXPECT_FALSE(at > piece.from && at < piece.to) << "an edge at " << at << " is cut out";
    } else if (piece.to > piece.from) {
      EXPECT_NEAR((piece.x1 - piece.x0) / static_cast<double>(piece.to - piece.from), axis.scale(),
                  1e-9);
    }
  }
  double last = -1;
  for (Time at = from; at <= to; at += (to - from) / 97 + 1) {
    EXPECT_GE(axis.x(at), last);
    last = axis.x(at);
  }
}

TEST(TimeAxis, CutsTheQuietStretchBetweenTwoBurstsAndKeepsOneScale) {
  // Edges 2 µs apart, 50 ms of nothing, edges again: a loopback byte at a
  // slow baud rate looks like this.
  std::vector<Time> events = {1'000'000, 1'002'000, 1'004'000, 51'000'000, 51'002'000};
  TimeAxis axis(1'000'000, 51'004'000, events, kWidth);
  expectSoundLayout(axis, 1'000'000, 51'004'000, events);
  int cuts = 0;
  for (const TimeAxis::Piece& piece : axis.pieces())
    cuts += piece.cut;
  EXPECT_EQ(cuts, 1);
  // 2 µs between the edges is now many pixels, not a hundredth of one.
  EXPECT_GT(axis.x(1'002'000) - axis.x(1'000'000), 20);
}

TEST(TimeAxis, AWindowWithoutEventsOrWithEvenEdgesIsNotCut) {
  std::vector<Time> even;
  for (Time at = 0; at <= 1'000'000; at += 100'000)
    even.push_back(at);
  for (const std::vector<Time>& events : {std::vector<Time>{}, even}) {
    TimeAxis axis(0, 1'000'000, events, kWidth);
    expectSoundLayout(axis, 0, 1'000'000, events);
    EXPECT_EQ(axis.pieces().size(), 1u);
    EXPECT_DOUBLE_EQ(axis.x(500'000), kWidth / 2);
  }
}

TEST(TimeAxis, RandomRunsLayOutSoundly) {
  std::mt19937_64 random(13);
  for (int run = 0; run < 300; ++run) {
    Time from = random() % 1'000'000;
    std::vector<Time> events;
    Time at = from;
    int bursts = 1 + static_cast<int>(random() % 12);
    for (int b = 0; b < bursts; ++b) {
      at += random() % 2 ? random() % 60'000'000 : random() % 20'000;
      for (int e = static_cast<int>(random() % 6); e >= 0; --e) {
        at += 1 + random() % 3'000;
        events.push_back(at);
      }
    }
    Time to = at + random() % 5'000'000 + 1;
    events.push_back(to + 7);  // outside the window: ignored
    events.push_back(from - (from > 0));
    TimeAxis axis(from, to, events, kWidth);
    SCOPED_TRACE("run " + std::to_string(run));
    expectSoundLayout(axis, from, to, events);
    std::vector<TimeAxis::Tick> ticks = axis.ticks(80);
    for (size_t i = 1; i < ticks.size(); ++i)
      EXPECT_GE(ticks[i].x - ticks[i - 1].x, 80);
  }
}

TEST(TimeAxis, TicksFallOnRoundMomentsInOneUnit) {
  TimeAxis axis(0, 2'000'000, {}, kWidth);
  std::vector<TimeAxis::Tick> ticks = axis.ticks(80);
  ASSERT_GE(ticks.size(), 5u);
  EXPECT_EQ(ticks[0].label, "0");
  EXPECT_EQ(ticks[1].at, 200'000u);
  EXPECT_EQ(ticks[1].label, "0.2 ms");
  EXPECT_EQ(ticks.back().label, "2.0 ms");
}

TEST(TimeAxis, DurationsAndMomentsReadAsAPersonWritesThem) {
  struct Case {
    Time value;
    const char* duration;
    const char* moment;
  };
  const Case cases[] = {
      {0, "0", "0"},
      {999, "999 ns", "999 ns"},
      {2'000, "2 \u00B5s", "2 \u00B5s"},
      {90'000, "90 \u00B5s", "90 \u00B5s"},
      {407'400, "407 \u00B5s", "407 \u00B5s"},
      {999'600, "1 ms", "1 ms"},  // rounds up into the next unit
      {1'957'000, "1.96 ms", "1.957 ms"},
      {2'371'666, "2.37 ms", "2.372 ms"},  // moments to the microsecond
      {3'750'000, "3.75 ms", "3.75 ms"},
      {54'480'000, "54.5 ms", "54.48 ms"},
      {179'339'000, "179 ms", "179.339 ms"},
      {2'993'375'000, "2.99 s", "2.993375 s"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatDuration(c.value), c.duration) << c.value;
    EXPECT_EQ(formatMoment(c.value), c.moment) << c.value;
  }
  EXPECT_EQ(formatStretch(1'957'000, 6'942'000), "1.957 ms \u2013 6.942 ms (4.99 ms)");
}

}  // namespace
}  // namespace zeltra::sim
