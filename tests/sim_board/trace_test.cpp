// The text trace and the waveform file: their form, and that two runs of one
// description give the same bytes and that tracing changes nothing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "hw/board_ports.h"
#include "hw/pic_registers.h"
#include "hw/pit_registers.h"
#include "hw/uart_registers.h"
#include "sim/machine/machine.h"
#include "sim/machine/machine_loader.h"
#include "sim/machine/presets.h"
#include "sim/trace/trace_fanout.h"
#include "sim/trace/trace_text.h"
#include "sim/trace/trace_vcd.h"
#include "whole_run.h"

namespace zeltra::sim {
namespace {

// A short run touching every board device and the first UART; returns
// every value read.
std::vector<uint8_t> workload(Machine& m) {
  PortIo& io = m.io();
  std::vector<uint8_t> reads;
  for (uint16_t offset = 0; offset < 8; ++offset)
    reads.push_back(io.inByte(0x3F8 + offset));
  io.outByte(0x3F8 + MCR, MCR_OUT2 | MCR_DTR | MCR_RTS);
  io.outByte(0x3F8 + IER, IER_ETBEI);
  io.outByte(kPicMasterCommand, kOcw3ReadIrr);
  reads.push_back(io.inByte(kPicMasterCommand));
  reads.push_back(io.inByte(kPicSlaveCommand));
  m.bus().disableInterrupts();
  io.outByte(kPicMasterMask, 0xA0);
  io.outByte(kSystemControlPort, io.inByte(kSystemControlPort) & 0xFC);
  io.outByte(kPitControl, kPitChannel2Mode4);
  io.outByte(kPitChannel2, 0);
  io.outByte(kPitChannel2, 0);
  io.outByte(kSystemControlPort, io.inByte(kSystemControlPort) | kSysTimer2Gate);
  for (int i = 0; i < 50; ++i) {
    io.outByte(kPitControl, kPitLatchChannel2);
    reads.push_back(io.inByte(kPitChannel2));
    reads.push_back(io.inByte(kPitChannel2));
    io.outByte(kIoDelayPort, static_cast<uint8_t>(i));
  }
  m.bus().enableInterrupts();
  io.outByte(0x3F8 + MCR, 0);
  io.outByte(0x3F8 + IER, 0);
  m.scheduler().advanceTo(m.now() + 120 * kMillisecond);  // a few system ticks
  reads.push_back(io.inByte(kLpt1Base + kLptStatusOffset));
  io.outByte(kGamePort, 0);
  reads.push_back(io.inByte(kGamePort));
  io.outByte(kPicMasterMask, 0xB8);
  io.outByte(kPicMasterCommand, kNonSpecificEoi);
  return reads;
}

struct TracedRun {
  std::string text;
  std::string vcd;
  std::vector<uint8_t> reads;
};

TracedRun tracedRun(const MachineDescription& d) {
  std::ostringstream text, vcd;
  TracedRun run;
  {
    TextTrace textTrace(text);
    VcdTrace vcdTrace(vcd);
    FanoutRecorder both;
    both.add(&textTrace);
    both.add(&vcdTrace);
    Machine m(d, &both);
    run.reads = workload(m);
    vcdTrace.finish();
  }
  run.text = text.str();
  run.vcd = vcd.str();
  return run;
}

TEST(Trace, TwoRunsGiveTheSameBytes) {
  MachineDescription d = *loadMachine("typical").machine;
  TracedRun first = tracedRun(d);
  TracedRun second = tracedRun(d);
  EXPECT_GT(first.text.size(), 1000u);
  EXPECT_GT(first.vcd.size(), 500u);
  EXPECT_EQ(first.text, second.text);
  EXPECT_EQ(first.vcd, second.vcd);
}

TEST(Trace, WholeDiagnosticRunsRepeatByteForByte) {
  for (const Preset& preset : presets()) {
    SCOPED_TRACE(std::string(preset.name));
    const MachineDescription d = test::machineNamed(std::string(preset.name));
    const test::WholeRun first = test::runWhole(d, {.trace = true});
    const test::WholeRun second = test::runWhole(d, {.trace = true});
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_FALSE(first.textTrace.empty());
    EXPECT_FALSE(first.vcd.empty());
    EXPECT_EQ(first.report, second.report);
    EXPECT_EQ(first.textTrace, second.textTrace);
    EXPECT_EQ(first.vcd, second.vcd);
    const test::WholeRun untraced = test::runWhole(d);
    EXPECT_EQ(untraced.exitCode, 0);
    EXPECT_EQ(untraced.report, first.report) << "the report does not depend on tracing";
  }
}

TEST(Trace, TracingChangesNothing) {
  MachineDescription d = *loadMachine("typical").machine;
  Machine plain(d);
  std::vector<uint8_t> untraced = workload(plain);
  EXPECT_EQ(tracedRun(d).reads, untraced);
}

TEST(Trace, TextLinesCarryTimePortAndValue) {
  std::ostringstream out;
  TextTrace trace(out);
  SignalRecorder::SignalId dtr = trace.declare("COM1", "DTR", false);
  trace.portAccess(12'000, false, 0x3FD, 0x60);
  trace.portAccess(13'000, true, 0x43, 0xB8);
  trace.change(dtr, 13'250, true);
  EXPECT_EQ(out.str(),
            "          12.000 us  in  03FD -> 60\n"
            "          13.000 us  out 0043 <- B8\n"
            "          13.250 us  COM1.DTR = 1\n");
}

TEST(Trace, VcdHeaderScopesAndChanges) {
  std::ostringstream out;
  {
    VcdTrace trace(out);
    SignalRecorder::SignalId dtr = trace.declare("COM1", "DTR", false);
    SignalRecorder::SignalId irq = trace.declare("irq", "IRQ4", true);
    SignalRecorder::SignalId rts = trace.declare("COM1", "RTS", false);
    trace.change(dtr, 0, true);
    trace.portAccess(1000, false, 0x3F8, 0xFF);
    trace.change(irq, 1500, false);
    trace.change(rts, 1500, true);
    trace.change(rts, 1500, true);  // no change: nothing written
    EXPECT_EQ(trace.declare("late", "X", false), 0xFFFFFFFFu);
    trace.finish(2000);
  }
  EXPECT_EQ(out.str(),
            "$version zeltra-sim $end\n$timescale 1ns $end\n"
            "$scope module COM1 $end\n$var wire 1 ! DTR $end\n$var wire 1 # RTS $end\n"
            "$upscope $end\n"
            "$scope module irq $end\n$var wire 1 \" IRQ4 $end\n$upscope $end\n"
            "$enddefinitions $end\n#0\n$dumpvars\n0!\n1\"\n0#\n$end\n"
            "1!\n#1500\n0\"\n1#\n#2000\n");
}

TEST(Trace, SignalsDeclaredAfterAWireMovedAreInTheHeader) {
  std::ostringstream out;
  {
    VcdTrace trace(out);
    SignalRecorder::SignalId irq = trace.declare("irq", "IRQ4", true);
    trace.change(irq, 0, false);  // a card pulls the line low while the machine is built
    trace.declare("COM1", "OUT2", true);
    trace.portAccess(0, false, 0x3F8, 0xFF);
  }
  EXPECT_EQ(out.str(),
            "$version zeltra-sim $end\n$timescale 1ns $end\n"
            "$scope module irq $end\n$var wire 1 ! IRQ4 $end\n$upscope $end\n"
            "$scope module COM1 $end\n$var wire 1 \" OUT2 $end\n$upscope $end\n"
            "$enddefinitions $end\n#0\n$dumpvars\n1!\n1\"\n$end\n0!\n");
}

TEST(Trace, MachineDeclaresLinesAndInterruptFlag) {
  std::ostringstream out;
  {
    VcdTrace trace(out);
    Machine m(*loadMachine("empty").machine, &trace);
    m.io().inByte(0x80);
    m.bus().disableInterrupts();
    m.bus().enableInterrupts();
    m.scheduler().advanceTo(60 * kMillisecond);
  }
  std::string vcd = out.str();
  EXPECT_NE(vcd.find("$scope module cpu $end\n$var wire 1 ! IF $end"), std::string::npos);
  EXPECT_NE(vcd.find(" IRQ15 $end"), std::string::npos);
  EXPECT_NE(vcd.find("#1000\n0!\n1!\n"), std::string::npos);  // cli and sti after one access
}

}  // namespace
}  // namespace zeltra::sim
