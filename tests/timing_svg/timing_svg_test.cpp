// The timing diagram's recorder: which signals it keeps, how a phase's
// stretch is found, and the phases the diagnostic reports on a whole run,
// which must leave every port access as it was.
#include "sim/trace/timing_svg.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/run_diagnostic.h"
#include "fake_host.h"
#include "sim/machine/machine.h"
#include "sim/machine/machine_loader.h"
#include "sim/trace/trace_text.h"

namespace zeltra::sim {
namespace {

TEST(TimingSvg, FindsTheStretchOfEachPhase) {
  TimingSvg svg({"COM1"}, {4});
  const std::vector<TimingSvg::Phase> phases = {
      {0, "presence", "presence and snapshot", ""},
      {100, "irq-fifo", "IRQ and FIFO detection", ""},
      {200, "shared-irq", "shared-IRQ test", ""},
      {200, "loopback", "loopback tests", ""},
      {200, "loopback:COM1", "COM1 byte echo and baud sweep", "COM1"},
      {300, "loopback:COM1", "COM1 modem lines", "COM1"},
      {400, "loopback:COM2", "COM2 byte echo and baud sweep", "COM2"},
      {500, "loopback:COM2", "COM2 modem lines", "COM2"},
      {600, "restore", "restore", ""},
  };
  for (const TimingSvg::Phase& phase : phases)
    svg.beginPhase(phase);
  struct Case {
    const char* name;
    Time from;
    Time to;
  };
  const Case cases[] = {
      {"presence", 0, 100},        {"shared-irq", 200, 200},    {"loopback", 200, 600},
      {"loopback:COM1", 200, 400}, {"loopback:COM2", 400, 600}, {"restore", 600, 700},
  };
  for (const Case& c : cases) {
    std::optional<TimingSvg::Span> span = svg.span(c.name, 700);
    ASSERT_TRUE(span) << c.name;
    EXPECT_EQ(span->from, c.from) << c.name;
    EXPECT_EQ(span->to, c.to) << c.name;
  }
  EXPECT_FALSE(svg.span("report", 700));
}

TEST(TimingSvg, KeepsTheChosenPortsAndLinesOnlyAndEscapesText) {
  TimingSvg svg({"COM2"}, {3});
  SignalRecorder::SignalId dtr = svg.declare("COM2", "DTR", false);
  EXPECT_EQ(svg.declare("COM1", "DTR", false), 0xFFFFFFFFu);
  EXPECT_EQ(svg.declare("irq", "IRQ4", true), 0xFFFFFFFFu);
  EXPECT_EQ(svg.declare("cpu", "IF", true), 0xFFFFFFFFu);
  svg.declare("irq", "IRQ3", true);
  svg.change(dtr, 5'000, true);
  svg.beginPhase({1'000, "loopback:COM1", "COM1 modem lines", "COM1"});
  svg.beginPhase({2'000, "loopback:COM2", "COM2 modem lines", "COM2"});
  std::ostringstream out;
  svg.write(out, {"a <machine> & \"its\" name", "sub"}, {0, 10'000}, 10'000);
  std::string text = out.str();
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"", 0), 0u);
  EXPECT_NE(text.find("id=\"COM2.DTR\""), std::string::npos);
  EXPECT_NE(text.find("id=\"irq.IRQ3\""), std::string::npos);
  EXPECT_NE(text.find("COM2 modem lines"), std::string::npos);
  EXPECT_EQ(text.find("COM1"), std::string::npos);  // neither its wires nor its steps
  EXPECT_EQ(text.find("IRQ4"), std::string::npos);
  EXPECT_NE(text.find("a &lt;machine&gt; &amp; &quot;its&quot; name"), std::string::npos);
  EXPECT_EQ(text.find("<machine>"), std::string::npos);
}

// Notes each phase as it begins, with the time and the accesses so far.
class PhaseLog : public RunObserver {
 public:
  explicit PhaseLog(Machine& machine) : machine_(machine) {}

  struct Entry {
    RunPhase phase;
    uint16_t base;
    Time at;
    bool operator==(const Entry&) const = default;
  };
  std::vector<Entry> entries;

  void phaseBegins(RunPhase phase, uint16_t base) override {
    entries.push_back({phase, base, machine_.now()});
  }

 private:
  Machine& machine_;
};

// A whole run of `preset`, traced as text; the phases when `log` is asked for.
std::string tracedRun(const std::string& preset, bool log, std::vector<PhaseLog::Entry>* phases) {
  std::ostringstream trace;
  TextTrace text(trace);
  Machine machine(*loadMachine(preset).machine, &text);
  test::FakeConsole console;
  test::FakePortListFile file;
  test::FakeRunControl control;
  Platform platform{machine.io(), console, file, control, FinalControllerState::BiosMasks};
  PhaseLog phaseLog(machine);
  EXPECT_EQ(runDiagnostic(platform, log ? &phaseLog : nullptr), 0);
  if (phases != nullptr)
    *phases = phaseLog.entries;
  return console.output + trace.str();
}

TEST(RunObserver, SeesEveryPhaseBeginAndChangesNoAccess) {
  std::vector<PhaseLog::Entry> phases;
  std::string observed = tracedRun("typical", true, &phases);
  EXPECT_EQ(observed, tracedRun("typical", false, nullptr));

  using P = RunPhase;
  const std::vector<std::pair<RunPhase, uint16_t>> expected = {
      {P::Presence, 0},         {P::IrqAndFifo, 0},
      {P::SharedIrq, 0},        {P::Loopback, 0},
      {P::DataLoopback, 0x3F8}, {P::SignalLoopback, 0x3F8},
      {P::DataLoopback, 0x2F8}, {P::SignalLoopback, 0x2F8},
      {P::Restore, 0},          {P::InterruptControllerEnd, 0},
      {P::Report, 0},
  };
  ASSERT_EQ(phases.size(), expected.size());
  for (size_t i = 0; i < phases.size(); ++i) {
    EXPECT_EQ(phases[i].phase, expected[i].first) << i;
    EXPECT_EQ(phases[i].base, expected[i].second) << i;
    if (i > 0) {
      EXPECT_GE(phases[i].at, phases[i - 1].at) << i;
    }
  }
  EXPECT_EQ(phases.front().at, 0u);  // nothing touched a port before the presence tests
  // COM1's loopback takes time: a byte at 2400 baud goes out and back.
  EXPECT_GT(phases[5].at - phases[4].at, 3'750'000u);
}

}  // namespace
}  // namespace zeltra::sim
