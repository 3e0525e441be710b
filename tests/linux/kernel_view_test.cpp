// The readers of the kernel's files, on fixture trees that hold /proc and
// /sys files in their real formats: a desktop PC, this build machine (a
// console on ttyS0), and what a process without root sees.
#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include <string>
#include <vector>

#include "platform/linux/io_port_claims.h"
#include "platform/linux/kernel_consoles.h"
#include "platform/linux/kernel_serial_lines.h"
#include "platform/linux/serial_line_users.h"
#include "system_fixture.h"

namespace zeltra::linux_host {
namespace {

using namespace test;

TEST(IoPortClaims, ReadsTheTreeAndFindsTheInnermostClaim) {
  IoPortMap map = parseIoPorts(zeltra::test::readFile(kFixtures / "desktop/proc/ioports"));
  const std::vector<IoRegion>& regions = map.regions;
  EXPECT_EQ(map.unreadLines, 0u);
  ASSERT_EQ(regions.size(), 29u);
  EXPECT_EQ(regions[0].name, "PCI Bus 0000:00");
  EXPECT_EQ(regions[2].first, 0x20u);
  EXPECT_EQ(regions[2].last, 0x21u);
  EXPECT_EQ(regions[2].depth, 1);
  struct Case {
    uint32_t port;
    const char* owner;  // nullptr: no region holds it
  };
  const Case cases[] = {
      {0x0020, "pic1"},
      {0x0172, "ata_piix"},
      {0x03F8, "serial"},
      {0x03E8, "PCI Bus 0000:00"},
      {0x0402, "ACPI PM1a_EVT_BLK"},
      {0x0406, "pnp 00:01"},
      {0x0CF8, "PCI conf1"},
      {0xE004, "serial"},
      {0xE012, "0000:01:00.1"},
      {0xF000, "PCI Bus 0000:00"},
      {0x10000, nullptr},
  };
  for (const Case& c : cases) {
    int found = innermostRegion(regions, c.port);
    if (c.owner == nullptr) {
      EXPECT_EQ(found, -1) << c.port;
    } else {
      ASSERT_GE(found, 0) << c.port;
      EXPECT_EQ(regions[static_cast<size_t>(found)].name, c.owner) << c.port;
    }
  }
  EXPECT_FALSE(addressesHidden(regions));
  EXPECT_TRUE(addressesHidden(
      parseIoPorts(zeltra::test::readFile(kFixtures / "nobody-view/proc/ioports")).regions));
}

// Lines not of the kernel's format are counted, not taken as regions; blank
// lines are neither.
TEST(IoPortClaims, CountsTheLinesItCannotRead) {
  struct Case {
    const char* text;
    size_t regions;
    size_t unread;
  };
  const Case cases[] = {
      {"", 0, 0},
      {"\n\n", 0, 0},
      {"not a region\n0100-00ff : backwards\n", 0, 2},
      {"0000-001f : dma1\n0020-0021 pic1\n", 1, 1},
      {"0000-001f : dma1\n  0020-0021 : pic1", 2, 0},
      {"0000-001g : dma1\n", 0, 1},
  };
  for (const Case& c : cases) {
    IoPortMap map = parseIoPorts(c.text);
    EXPECT_EQ(map.regions.size(), c.regions) << c.text;
    EXPECT_EQ(map.unreadLines, c.unread) << c.text;
  }
}

TEST(KernelSerialLines, KnownUartsOnIoPortsFromProcAndSysfs) {
  std::vector<SerialLine> proc =
      parseProcSerial(zeltra::test::readFile(kFixtures / "desktop/proc/tty/driver/serial"));
  ASSERT_EQ(proc.size(), 3u);  // unknown UARTs and the memory-mapped line left out
  EXPECT_EQ(proc[0].base, 0x3F8);
  EXPECT_EQ(proc[1].name(), "ttyS1");
  EXPECT_EQ(proc[2].base, 0xE000);
  EXPECT_EQ(proc[2].device, makedev(4, 68));

  // Without /proc (sysfs alone), and without sysfs (/proc alone): the same lines.
  for (const char* missing : {"/proc", "/sys"}) {
    Root root("desktop");
    root.remove(missing);
    KernelSerialLines found = kernelSerialLines(root.files());
    EXPECT_TRUE(found.seen) << "without " << missing;
    ASSERT_EQ(found.lines.size(), 3u) << "without " << missing;
    for (size_t k = 0; k < found.lines.size(); ++k) {
      EXPECT_EQ(found.lines[k].line, proc[k].line);
      EXPECT_EQ(found.lines[k].base, proc[k].base);
      EXPECT_EQ(found.lines[k].device, proc[k].device);
    }
  }
  // sysfs gives the device number when it differs from the usual one.
  Root root("desktop");
  root.setLineDevice("ttyS1", makedev(204, 65));
  EXPECT_EQ(kernelSerialLines(root.files()).lines[1].device, makedev(204, 65));
}

// The lines are known when either source can be read; the driver's file
// counts only with its header, which the driver always writes.
TEST(KernelSerialLines, KnownOnlyWhenASourceCanBeRead) {
  struct Case {
    const char* what;
    bool removeSys;
    const char* procSerial;  // nullptr: missing
    bool seen;
  };
  const Case cases[] = {
      {"both", false, "serinfo:1.0 driver revision:\n", true},
      {"sysfs alone", false, nullptr, true},
      {"the driver's header alone, no line", true, "serinfo:1.0 driver revision:\n", true},
      {"no /sys, an empty driver file", true, "", false},
      {"no /sys, no driver file", true, nullptr, false},
      {"no /sys, a driver file of another format", true, "0: uart:16550A port:000003F8\n", false},
  };
  for (const Case& c : cases) {
    Root root("desktop");
    if (c.removeSys)
      root.remove("/sys");
    if (c.procSerial == nullptr)
      root.remove("/proc/tty/driver/serial");
    else
      root.write("/proc/tty/driver/serial", c.procSerial);
    EXPECT_EQ(kernelSerialLines(root.files()).seen, c.seen) << c.what;
  }
}

TEST(KernelConsoles, RegisteredConsolesAndTheOneDevConsoleOpens) {
  std::vector<ConsoleEntry> consoles =
      parseConsoles(zeltra::test::readFile(kFixtures / "console-on-ttyS0/proc/consoles") +
                    "tty0 -WU (E  p  )    4:7\nearlyser0            -W- (EB     )\n"
                    "hvc0                 -W- (EC p a)    229:0\n");
  ASSERT_EQ(consoles.size(), 3u);  // the early console has no device number
  EXPECT_EQ(consoles[0].name, "ttyS0");
  EXPECT_EQ(consoles[0].device, makedev(4, 64));
  EXPECT_TRUE(consoles[0].preferred);
  EXPECT_EQ(consoles[1].device, makedev(4, 7));
  EXPECT_FALSE(consoles[1].preferred);
  EXPECT_EQ(consoles[2].name, "hvc0");
  EXPECT_TRUE(consoles[2].preferred);
}

// Which words of a kernel command line are consoles on a UART's I/O ports.
TEST(KernelConsoles, CommandLineConsolesOnAUart) {
  struct Case {
    const char* commandLine;
    const char* parameter;  // nullptr: no console on a UART
    const char* line;
    uint16_t base;
    bool fromFirmware;
  };
  const Case cases[] = {
      {"ro quiet", nullptr, "", 0, false},
      {"console=ttyS0", "console=ttyS0", "ttyS0", 0, false},
      {"root=/dev/sda1 console=ttyS1,115200n8 ro", "console=ttyS1,115200n8", "ttyS1", 0, false},
      {"console=ttyS12", "console=ttyS12", "ttyS12", 0, false},
      {"console=tty0", nullptr, "", 0, false},
      {"console=hvc0", nullptr, "", 0, false},
      {"console=ttyS", nullptr, "", 0, false},
      {"console=ttyUSB0", nullptr, "", 0, false},
      {"console=uart,io,0x3f8", "console=uart,io,0x3f8", "", 0x3F8, false},
      {"console=uart8250,io,0x2f8,115200n8", "console=uart8250,io,0x2f8,115200n8", "", 0x2F8,
       false},
      {"console=uart8250,mmio,0xfe030000", nullptr, "", 0, false},
      {"console=uart8250,0x3f8", nullptr, "", 0, false},  // a bare address is memory space
      {"earlycon=uart8250,io,0x3f8,115200", "earlycon=uart8250,io,0x3f8,115200", "", 0x3F8, false},
      {"earlycon=uart,io,0x2e8", "earlycon=uart,io,0x2e8", "", 0x2E8, false},
      {"earlycon=uart,mmio32,0xfedc9000", nullptr, "", 0, false},
      {"earlycon", "earlycon", "", 0, true},
      {"earlycon=", "earlycon=", "", 0, true},
      {"earlyprintk=serial", "earlyprintk=serial", "", 0x3F8, false},
      {"earlyprintk=serial,ttyS0,9600,keep", "earlyprintk=serial,ttyS0,9600,keep", "", 0x3F8,
       false},
      {"earlyprintk=serial,ttyS1,115200", "earlyprintk=serial,ttyS1,115200", "", 0x2F8, false},
      {"earlyprintk=serial,ttyS2", "earlyprintk=serial,ttyS2", "", 0x3F8, false},
      {"earlyprintk=serial,keep", "earlyprintk=serial,keep", "", 0x3F8, false},
      {"earlyprintk=ttyS1,9600", "earlyprintk=ttyS1,9600", "", 0x2F8, false},
      {"earlyprintk=serial,0x3e8,115200", "earlyprintk=serial,0x3e8,115200", "", 0x3E8, false},
      {"earlyprintk=vga,keep", nullptr, "", 0, false},
      {"earlyprintk=dbgp", nullptr, "", 0, false},
      {"quiet \"console=ttyS0\" splash", "console=ttyS0", "ttyS0", 0, false},
      {"dyndbg=\"file tty.c +p\" console=ttyS3", "console=ttyS3", "ttyS3", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    std::vector<BootConsole> consoles = parseBootConsoles(c.commandLine);
    if (c.parameter == nullptr) {
      EXPECT_TRUE(consoles.empty());
      continue;
    }
    ASSERT_EQ(consoles.size(), 1u);
    EXPECT_EQ(consoles[0].parameter, c.parameter);
    EXPECT_EQ(consoles[0].line, c.line);
    EXPECT_EQ(consoles[0].base, c.base);
    EXPECT_EQ(consoles[0].fromFirmware, c.fromFirmware);
  }
  EXPECT_EQ(parseBootConsoles("console=tty0 console=ttyS0 earlyprintk=serial,ttyS1\n").size(), 2u);
}

// An ACPI SPCR table: the header, the interface type, then the interface's
// address (space, width, offset, access size, 64-bit address).
std::string spcrTable(uint8_t space, uint64_t address) {
  std::string table = "SPCR";
  table.resize(80, '\0');
  table[40] = static_cast<char>(space);
  table[41] = 8;
  for (size_t k = 0; k < 8; ++k)
    table[44 + k] = static_cast<char>(address >> (8 * k));
  return table;
}

TEST(KernelConsoles, TheFirmwaresSerialConsoleTable) {
  EXPECT_EQ(spcrIoPort(spcrTable(1, 0x3F8)), 0x3F8);
  EXPECT_EQ(spcrIoPort(spcrTable(1, 0x2F8)), 0x2F8);
  EXPECT_EQ(spcrIoPort(spcrTable(0, 0xFEDC9000)), 0);  // memory space
  EXPECT_EQ(spcrIoPort(spcrTable(1, 0x10000)), 0);
  EXPECT_EQ(spcrIoPort(spcrTable(1, 0x3F8).substr(0, 50)), 0);
  EXPECT_EQ(spcrIoPort("XSDT" + spcrTable(1, 0x3F8).substr(4)), 0);
}

// A bare earlycon writes to the SPCR table's port: resolved, dropped where
// the firmware has no such table, and unknown where it cannot be read.
TEST(KernelConsoles, ABareEarlyconTakesTheFirmwaresPort) {
  struct Case {
    const char* what;
    const char* table;  // "io", "mmio", "none" (tables listed without it), "no-acpi", "refused"
    uint16_t base;      // 0: no console
    bool unseen;
  };
  const Case cases[] = {
      {"an I/O port", "io", 0x2F8, false},
      {"memory space", "mmio", 0, false},
      {"no SPCR table", "none", 0, false},
      {"no /sys/firmware/acpi", "no-acpi", 0, true},
      {"the table cannot be read", "refused", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Root root("desktop");
    root.write("/proc/cmdline", "ro earlycon\n");
    std::string kind = c.table;
    if (kind == "io" || kind == "mmio")
      root.write("/sys/firmware/acpi/tables/SPCR",
                 kind == "io" ? spcrTable(1, 0x2F8) : spcrTable(0, 0xFEDC9000));
    if (kind == "none")
      root.write("/sys/firmware/acpi/tables/DSDT", "DSDT");
    if (kind == "refused") {
      root.write("/sys/firmware/acpi/tables/SPCR", spcrTable(1, 0x2F8));
      root.files().refuse("/sys/firmware/acpi/tables/SPCR", EACCES);
    }
    KernelConsoles consoles = readKernelConsoles(root.files());
    ASSERT_EQ(consoles.named.size(), c.base == 0 ? 0u : 1u);
    if (c.base != 0) {
      EXPECT_EQ(consoles.named[0].base, c.base);
    }
    ASSERT_EQ(consoles.unseen.size(), c.unseen ? 1u : 0u);
    if (c.unseen) {
      EXPECT_NE(consoles.unseen[0].find("SPCR"), std::string::npos) << consoles.unseen[0];
    }
  }
}

TEST(KernelConsoles, WhatCannotBeReadIsSaid) {
  struct Case {
    const char* what;
    const char* path;
    const char* text;  // nullptr: removed
    const char* said;  // nullptr: nothing unseen
  };
  const Case cases[] = {
      {"both there", "/proc/consoles", "tty0 -WU (EC p  ) 4:7\n", nullptr},
      {"no /proc/consoles", "/proc/consoles", nullptr, "/proc/consoles"},
      {"an empty /proc/consoles", "/proc/consoles", "", "/proc/consoles"},
      {"no /proc/cmdline", "/proc/cmdline", nullptr, "/proc/cmdline"},
      {"an empty command line", "/proc/cmdline", "\n", nullptr},
  };
  for (const Case& c : cases) {
    Root root("desktop");
    if (c.text == nullptr)
      root.remove(c.path);
    else
      root.write(c.path, c.text);
    KernelConsoles consoles = readKernelConsoles(root.files());
    ASSERT_EQ(consoles.unseen.size(), c.said == nullptr ? 0u : 1u) << c.what;
    if (c.said != nullptr) {
      EXPECT_NE(consoles.unseen[0].find(c.said), std::string::npos) << c.what;
    }
  }
}

TEST(SerialLineUsers, TheDebuggerParameterAndTheControllingTerminal) {
  EXPECT_TRUE(kgdbocUses("ttyS1,115200\n", "ttyS1"));
  EXPECT_TRUE(kgdbocUses("kms,kbd,ttyS0", "ttyS0"));
  EXPECT_TRUE(kgdbocUses("ttyS0", "ttyS0"));
  EXPECT_FALSE(kgdbocUses("ttyS10,115200", "ttyS1"));
  EXPECT_FALSE(kgdbocUses("\n", "ttyS0"));

  // tty_nr as /proc/PID/stat prints it.
  struct Case {
    unsigned long ttyNumber;
    dev_t device;
  };
  const Case cases[] = {
      {0, 0},
      {1088, makedev(4, 64)},        // ttyS0
      {1089, makedev(4, 65)},        // ttyS1
      {34817, makedev(136, 1)},      // pts/1
      {1083436, makedev(136, 300)},  // pts/300: the minor's high bits above the major
      {1025, makedev(4, 1)},         // tty1
  };
  for (const Case& c : cases)
    EXPECT_EQ(controllingTerminalDevice(c.ttyNumber), c.device) << c.ttyNumber;
}

}  // namespace
}  // namespace zeltra::linux_host
