#include "platform/bios/bios_disk.h"

#include "platform/bios/bios_services.h"
#include "platform/bios/boot_layout.h"

namespace zeltra::bios {

namespace {

constexpr uint8_t kReset = 0x00;
constexpr uint8_t kReadSectors = 0x02;
constexpr uint8_t kWriteSectors = 0x03;
constexpr uint8_t kGetParameters = 0x08;
constexpr uint8_t kCheckExtensions = 0x41;
constexpr uint8_t kExtendedRead = 0x42;
constexpr uint8_t kExtendedWrite = 0x43;
constexpr uint16_t kExtensionsAsk = 0x55AA;     // BX in
constexpr uint16_t kExtensionsAnswer = 0xAA55;  // BX out
constexpr uint16_t kPacketAccess = 0x0001;      // CX bit 0: functions 42h-44h

// Floppy drives need a few tries (the motor spins up, a head settles).
constexpr uint8_t kTries = 3;

// The disk address packet of functions 42h and 43h.
struct __attribute__((packed)) AddressPacket {
  uint8_t size;
  uint8_t reserved;
  uint16_t count;
  uint16_t offset;
  uint16_t segment;
  uint32_t sectorLow;
  uint32_t sectorHigh;
};

uint16_t ah(uint8_t function) {
  return static_cast<uint16_t>(function << 8);
}

uint16_t ourSegment() {
  uint16_t segment;
  asm("movw %%ds, %0" : "=r"(segment));
  return segment;
}

uint16_t offsetOf(const void* pointer) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer));
}

uint16_t bootSectorWord(uint16_t offset) {
  return static_cast<uint16_t>(farReadByte(kBootSectorSegment, offset) |
                               farReadByte(kBootSectorSegment, static_cast<uint16_t>(offset + 1))
                                   << 8);
}

}  // namespace

bool BiosDisk::read(uint32_t sector, uint8_t* buffer) {
  return transfer(false, sector, buffer);
}

bool BiosDisk::write(uint32_t sector, const uint8_t* buffer) {
  return transfer(true, sector, const_cast<uint8_t*>(buffer));
}

void BiosDisk::learnGeometry() {
  geometryKnown_ = true;
  Registers r = {ah(kCheckExtensions), kExtensionsAsk, 0, drive_, 0, 0};
  if (callDisk(r) && r.bx == kExtensionsAnswer && (r.cx & kPacketAccess) != 0) {
    extensions_ = true;
    return;
  }
  r = {ah(kGetParameters), 0, 0, drive_, 0, 0};
  if (callDisk(r) && (r.cx & 0x3F) != 0) {
    sectorsPerTrack_ = r.cx & 0x3F;
    heads_ = static_cast<uint16_t>((r.dx >> 8) + 1);
    return;
  }
  // The medium's own geometry, in the boot sector still in memory.
  sectorsPerTrack_ = bootSectorWord(BPB_SECTORS_PER_TRACK);
  heads_ = bootSectorWord(BPB_HEADS);
}

bool BiosDisk::transfer(bool toDisk, uint32_t sector, uint8_t* buffer) {
  if (!geometryKnown_)
    learnGeometry();
  for (uint8_t attempt = 0; attempt < kTries; ++attempt) {
    if (transferOnce(toDisk, sector, buffer))
      return true;
    Registers reset = {ah(kReset), 0, 0, drive_, 0, 0};
    callDisk(reset);
  }
  return false;
}

bool BiosDisk::transferOnce(bool toDisk, uint32_t sector, uint8_t* buffer) {
  if (extensions_) {
    AddressPacket packet = {sizeof(AddressPacket), 0, 1, offsetOf(buffer), ourSegment(), sector, 0};
    Registers r = {ah(toDisk ? kExtendedWrite : kExtendedRead), 0, 0, drive_, offsetOf(&packet), 0};
    return callDisk(r);
  }
  if (sectorsPerTrack_ == 0 || heads_ == 0)
    return false;
  uint32_t track = sector / sectorsPerTrack_;
  uint16_t cylinder = static_cast<uint16_t>(track / heads_);
  uint16_t head = static_cast<uint16_t>(track % heads_);
  uint16_t first = static_cast<uint16_t>(sector % sectorsPerTrack_ + 1);
  if (cylinder > 1023)
    return false;
  // CH: cylinder bits 0-7; CL: sector in bits 0-5, cylinder bits 8-9 in 6-7.
  uint16_t cx = static_cast<uint16_t>((cylinder & 0xFF) << 8 | (cylinder >> 8) << 6 | first);
  Registers r = {static_cast<uint16_t>(ah(toDisk ? kWriteSectors : kReadSectors) | 1),
                 offsetOf(buffer),
                 cx,
                 static_cast<uint16_t>(head << 8 | drive_),
                 0,
                 0};
  return callDisk(r);
}

}  // namespace zeltra::bios
