#include "hw/interrupt_controllers.h"

#include <gtest/gtest.h>

#include <vector>

#include "scripted_port_io.h"

namespace zeltra {
namespace {

using test::Access;
using test::cli;
using test::in;
using test::out;
using test::ScriptedPortIo;
using test::sti;

TEST(InterruptControllers, SelectIrrReadWritesOcw3MasterThenSlave) {
  ScriptedPortIo io;
  selectIrrRead(io);
  EXPECT_EQ(io.accesses(), (std::vector<Access>{out(0x20, 0x0A), out(0xA0, 0x0A)}));
}

TEST(InterruptControllers, ReadIrrReadsSlaveFirstAsTheHighByte) {
  ScriptedPortIo io;
  io.queue(0xA0, {0x12});
  io.queue(0x20, {0x34});
  EXPECT_EQ(readIrr(io), 0x1234);
  EXPECT_EQ(io.accesses(), (std::vector<Access>{in(0xA0, 0x12), in(0x20, 0x34)}));
}

TEST(InterruptControllers, FinishWritesTheFixedMasterSequence) {
  ScriptedPortIo io;
  finishInterruptControllers(io, FinalControllerState::BiosMasks);
  EXPECT_EQ(io.accesses(), (std::vector<Access>{cli(), out(0x21, 0xA0), out(0x20, 0x20), sti(),
                                                out(0x21, 0xB8), out(0x20, 0x20)}));
  EXPECT_TRUE(io.interruptsEnabled());
}

TEST(InterruptControllers, FinishUnderAKernelTouchesNeitherController) {
  ScriptedPortIo io;
  finishInterruptControllers(io, FinalControllerState::AsFound);
  EXPECT_EQ(io.accesses(), std::vector<Access>{});
}

}  // namespace
}  // namespace zeltra
