// Stand-in until the machine lands: a bus where nothing answers.
#include "machine.h"

namespace zeltra::sim {

struct Machine::Impl {
  MachineDescription description;
  Scheduler scheduler;
  Bus bus{scheduler, description.busTime, description.floatingBus};
};

Machine::Machine(const MachineDescription& description, SignalRecorder*)
    : impl_(new Impl{description, {}}) {}
Machine::~Machine() = default;
PortIo& Machine::io() {
  return impl_->bus;
}
Bus& Machine::bus() {
  return impl_->bus;
}
Scheduler& Machine::scheduler() {
  return impl_->scheduler;
}
Time Machine::now() const {
  return impl_->scheduler.now();
}
const MachineDescription& Machine::description() const {
  return impl_->description;
}

}  // namespace zeltra::sim
