// A stand-in for what the BIOS lends the boot image's platform code on the
// host: the first megabyte of memory (the text screen, the report log, the
// BIOS data area) and the keyboard buffer. One per test process; every test
// starts with reset().
#pragma once

#include <stdint.h>

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

namespace zeltra::bios::fake {

// Thrown when the code waits for a key and the test has none left to give,
// or halts: how a test leaves a loop that never ends on a real PC.
struct NoMoreKeys : std::runtime_error {
  NoMoreKeys() : std::runtime_error("no more keys") {}
};

// Clears memory and the keyboard; the text screen holds blanks.
void reset();

// Queues keys (scan code high, character low) for peekKey and takeKey.
void pressKeys(const std::vector<uint16_t>& keys);

// Keys still waiting.
size_t keysLeft();

// Memory at segment:offset.
uint8_t& memory(uint16_t segment, uint16_t offset);

// The text screen's 25 rows each time the code took a key, as the key was
// asked for (before it was handed over).
std::vector<std::vector<std::string>>& screensAtKeyWait();

// Row `row` of the text screen, trailing blanks removed, as CP866 bytes.
std::string screenRow(uint8_t row);

// The attribute byte of a screen cell.
uint8_t screenAttribute(uint8_t row, uint8_t column);

}  // namespace zeltra::bios::fake
