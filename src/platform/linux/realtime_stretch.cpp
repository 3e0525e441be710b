#include "platform/linux/realtime_stretch.h"

#include <sys/mman.h>

namespace zeltra::linux_host {

RealtimeStretch::RealtimeStretch() : normalPolicy_(SCHED_OTHER), normalParam_{}, raised_(false) {
  int policy = sched_getscheduler(0);
  if (policy >= 0 && sched_getparam(0, &normalParam_) == 0)
    normalPolicy_ = policy;
}

void RealtimeStretch::begin() {
  if (raised_)
    return;
  sched_param top{};
  top.sched_priority = sched_get_priority_max(SCHED_FIFO);
  raised_ = sched_setscheduler(0, SCHED_FIFO, &top) == 0;
}

void RealtimeStretch::end() {
  if (!raised_)
    return;
  sched_setscheduler(0, normalPolicy_, &normalParam_);
  raised_ = false;
}

void lockMemory() {
  mlockall(MCL_CURRENT | MCL_FUTURE);
}

}  // namespace zeltra::linux_host
