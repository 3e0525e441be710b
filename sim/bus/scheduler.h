// Virtual time of the simulated PC and the events devices schedule in it.
// Nothing here reads the wall clock: a run is a pure function of its inputs.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <queue>
#include <vector>

namespace zeltra::sim {

// Nanoseconds of virtual time since power-on.
using Time = uint64_t;
inline constexpr Time kNever = std::numeric_limits<Time>::max();
inline constexpr Time kMicrosecond = 1000;
inline constexpr Time kMillisecond = 1000 * kMicrosecond;
inline constexpr Time kSecond = 1000 * kMillisecond;

class Scheduler {
 public:
  using EventId = uint64_t;

  // Virtual time now.
  Time now() const { return now_; }

  // Runs `callback` when virtual time reaches `at` (at least now). Events
  // due at the same time run in the order they were scheduled.
  EventId schedule(Time at, std::function<void()> callback);

  // Forgets a scheduled event; an event that already ran is ignored.
  void cancel(EventId id);

  // Moves time forward to `t`, running every event due up to it with now()
  // set to the event's own time.
  void advanceTo(Time t) {
    if (t < nextDue_) {
      now_ = t;
      return;
    }
    runUntil(t);
  }

  // When the earliest scheduled event is due, or kNever.
  Time nextDue() const { return nextDue_; }

 private:
  struct Event {
    Time at;
    EventId id;
    bool operator>(const Event& other) const {
      return at != other.at ? at > other.at : id > other.id;
    }
  };

  void runUntil(Time t);
  void updateNextDue();

  Time now_ = 0;
  Time nextDue_ = kNever;
  EventId nextId_ = 1;
  std::priority_queue<Event, std::vector<Event>, std::greater<Event>> queue_;
  // Callbacks by event id; an empty slot is a cancelled or finished event.
  std::vector<std::pair<EventId, std::function<void()>>> callbacks_;
};

}  // namespace zeltra::sim
