#include "fake_bios.h"

#include <cstring>

#include "platform/bios/bios_services.h"

namespace zeltra::bios::fake {

namespace {

std::vector<uint8_t>& ram() {
  static std::vector<uint8_t> bytes(0x100000);
  return bytes;
}

std::deque<uint16_t>& keyboard() {
  static std::deque<uint16_t> keys;
  return keys;
}

size_t linear(uint16_t segment, uint16_t offset) {
  return (static_cast<size_t>(segment) << 4) + offset;
}

}  // namespace

std::vector<std::vector<std::string>>& screensAtKeyWait() {
  static std::vector<std::vector<std::string>> screens;
  return screens;
}

void reset() {
  std::fill(ram().begin(), ram().end(), 0);
  // The text screen as mode 03h leaves it: blanks, light grey on black.
  for (uint16_t cell = 0; cell < 80 * 25; ++cell) {
    memory(0xB800, static_cast<uint16_t>(cell * 2)) = ' ';
    memory(0xB800, static_cast<uint16_t>(cell * 2 + 1)) = 0x07;
  }
  keyboard().clear();
  screensAtKeyWait().clear();
}

void pressKeys(const std::vector<uint16_t>& keys) {
  keyboard().insert(keyboard().end(), keys.begin(), keys.end());
}

size_t keysLeft() {
  return keyboard().size();
}

uint8_t& memory(uint16_t segment, uint16_t offset) {
  return ram().at(linear(segment, offset));
}

std::string screenRow(uint8_t row) {
  std::string text;
  for (uint16_t column = 0; column < 80; ++column)
    text += static_cast<char>(memory(0xB800, static_cast<uint16_t>((row * 80 + column) * 2)));
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

uint8_t screenAttribute(uint8_t row, uint8_t column) {
  return memory(0xB800, static_cast<uint16_t>((row * 80 + column) * 2 + 1));
}

}  // namespace zeltra::bios::fake

// The BIOS services as the platform code calls them, over the fake memory.
namespace zeltra::bios {

using fake::memory;

bool peekKey(uint16_t& key) {
  if (fake::keyboard().empty())
    return false;
  key = fake::keyboard().front();
  return true;
}

uint16_t takeKey() {
  std::vector<std::string> screen;
  for (uint8_t row = 0; row < 25; ++row)
    screen.push_back(fake::screenRow(row));
  fake::screensAtKeyWait().push_back(screen);
  if (fake::keyboard().empty())
    throw fake::NoMoreKeys();
  uint16_t key = fake::keyboard().front();
  fake::keyboard().pop_front();
  return key;
}

uint8_t farReadByte(uint16_t segment, uint16_t offset) {
  return memory(segment, offset);
}

void farWriteByte(uint16_t segment, uint16_t offset, uint8_t value) {
  memory(segment, offset) = value;
}

void farFillWords(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count) {
  for (uint16_t k = 0; k < count; ++k) {
    memory(segment, static_cast<uint16_t>(offset + 2 * k)) = static_cast<uint8_t>(value);
    memory(segment, static_cast<uint16_t>(offset + 2 * k + 1)) = static_cast<uint8_t>(value >> 8);
  }
}

void farCopyWords(uint16_t segment, uint16_t to, uint16_t from, uint16_t count) {
  for (uint32_t k = 0; k < 2u * count; ++k)
    memory(segment, static_cast<uint16_t>(to + k)) =
        memory(segment, static_cast<uint16_t>(from + k));
}

void farReadBlock(uint16_t segment, uint16_t offset, uint8_t* to, uint16_t count) {
  for (uint16_t k = 0; k < count; ++k)
    to[k] = memory(segment, static_cast<uint16_t>(offset + k));
}

void haltForever() {
  throw fake::NoMoreKeys();
}

}  // namespace zeltra::bios
