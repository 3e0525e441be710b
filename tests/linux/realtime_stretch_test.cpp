// The stand-in for the interrupt flag: a timed stretch runs under SCHED_FIFO
// when the process may use it, and every end() returns to the normal policy,
// however many begin() calls came before (the pair does not nest).
#include "platform/linux/realtime_stretch.h"

#include <gtest/gtest.h>
#include <sched.h>

namespace zeltra::linux_host {
namespace {

TEST(RealtimeStretch, EndAlwaysReturnsToTheNormalPolicy) {
  const int normal = sched_getscheduler(0);
  RealtimeStretch stretch;

  stretch.begin();
  const int during = sched_getscheduler(0);
  // Without the right to real-time scheduling the process carries on as it was.
  EXPECT_TRUE(during == SCHED_FIFO || during == normal);
  if (during == SCHED_FIFO) {
    sched_param param{};
    ASSERT_EQ(sched_getparam(0, &param), 0);
    EXPECT_EQ(param.sched_priority, sched_get_priority_max(SCHED_FIFO));
  }
  stretch.begin();
  stretch.end();
  EXPECT_EQ(sched_getscheduler(0), normal);

  stretch.end();  // an end without a begin changes nothing
  EXPECT_EQ(sched_getscheduler(0), normal);
}

}  // namespace
}  // namespace zeltra::linux_host
