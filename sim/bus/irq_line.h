// An ISA interrupt request line, active high. Every card on it has a driver
// that releases the line, pulls it low or drives it high; a low driver wins
// over a high one, and a line nobody drives sits at its idle level (an ISA
// line floats high unless the machine has a pull-down on it).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace zeltra::sim {

enum class Drive : uint8_t { Released, Low, High };

class IrqLine {
 public:
  // A line nobody drives yet, at its idle level.
  explicit IrqLine(bool idleLevel = true) : idleLevel_(idleLevel) {}

  // Adds a driver, initially released, and returns its slot.
  int attachDriver();

  // Sets one driver's output; the line's level follows at once.
  void drive(int slot, Drive drive);

  // The level now, and the level with every driver released.
  bool level() const { return level_; }
  bool idleLevel() const { return idleLevel_; }
  // Fits or removes a pull-down; the level follows at once.
  void setIdleLevel(bool idleLevel);

  // Called with the new level each time the level changes (the 8259A input,
  // a trace). Several listeners may be attached.
  void addListener(std::function<void(bool level)> listener);

 private:
  void update();

  bool idleLevel_;
  bool level_ = idleLevel_;
  int lowDrivers_ = 0;
  int highDrivers_ = 0;
  std::vector<Drive> drivers_;
  std::vector<std::function<void(bool)>> listeners_;
};

}  // namespace zeltra::sim
