#include "sim/bus/scheduler.h"

#include <algorithm>

namespace zeltra::sim {

namespace {

template <typename Slots>
auto findSlot(Slots& slots, Scheduler::EventId id) {
  return std::find_if(slots.begin(), slots.end(),
                      [id](const auto& slot) { return slot.first == id; });
}

}  // namespace

Scheduler::EventId Scheduler::schedule(Time at, std::function<void()> callback) {
  if (at < now_)
    at = now_;
  EventId id = nextId_++;
  queue_.push({at, id});
  callbacks_.emplace_back(id, std::move(callback));
  if (at < nextDue_)
    nextDue_ = at;
  return id;
}

void Scheduler::cancel(EventId id) {
  auto slot = findSlot(callbacks_, id);
  if (slot != callbacks_.end())
    callbacks_.erase(slot);
}

void Scheduler::runUntil(Time t) {
  while (!queue_.empty() && queue_.top().at <= t) {
    Event event = queue_.top();
    queue_.pop();
    auto slot = findSlot(callbacks_, event.id);
    if (slot == callbacks_.end())
      continue;  // cancelled
    std::function<void()> callback = std::move(slot->second);
    callbacks_.erase(slot);
    now_ = event.at;
    callback();
  }
  now_ = t;
  updateNextDue();
}

void Scheduler::updateNextDue() {
  // Cancelled events stay queued until their time; they only cost a wake-up.
  nextDue_ = queue_.empty() ? kNever : queue_.top().at;
}

}  // namespace zeltra::sim
