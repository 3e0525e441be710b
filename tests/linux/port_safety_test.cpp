// The check of the listed ports against the kernel's view, on fixture trees
// that hold /proc and /sys files in their real formats: a desktop PC, this
// build machine (a console on ttyS0), and what a process without root sees.
#include "platform/linux/port_safety_check.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace zeltra::linux_host {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::writeFile;

const fs::path kFixtures = ZELTRA_LINUX_FIXTURES;

PortTable listing(std::initializer_list<uint16_t> bases) {
  PortTable table = {};
  for (uint16_t base : bases)
    table.ports[++table.count].base = base;
  return table;
}

PortSafety check(const fs::path& root, std::initializer_list<uint16_t> bases) {
  return checkListedPorts(SystemFiles(root.string()), listing(bases));
}

// A pseudo-terminal slave stands in for a serial line's device node.
class Terminal {
 public:
  Terminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0)
      path_ = ptsname(master_);
    slave_ = open(path_.c_str(), O_RDWR | O_NOCTTY);
    struct stat status = {};
    fstat(slave_, &status);
    device_ = status.st_rdev;
  }
  ~Terminal() {
    close(slave_);
    close(master_);
  }
  const std::string& path() const { return path_; }
  dev_t device() const { return device_; }
  std::string deviceText() const {
    return std::to_string(major(device_)) + ":" + std::to_string(minor(device_));
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
  dev_t device_ = 0;
};

// A fixture copied into a fresh directory, with processes added to it.
class Root {
 public:
  explicit Root(const char* fixture) {
    fs::copy(kFixtures / fixture, dir_.path(), fs::copy_options::recursive);
  }
  const fs::path& path() const { return dir_.path(); }

  // A process `pid` named `command` whose descriptor `fd` is open on `target`.
  void addProcess(int pid, const std::string& command, int fd, const std::string& target) {
    fs::path proc = dir_ / ("proc/" + std::to_string(pid));
    fs::create_directories(proc / "fd");
    writeFile(proc / "comm", command + "\n");
    fs::create_symlink(target, proc / "fd" / std::to_string(fd));
  }
  void setLineDevice(const std::string& line, const std::string& device) {
    writeFile(dir_ / ("sys/class/tty/" + line + "/dev"), device + "\n");
  }

 private:
  TempDir dir_;
};

TEST(IoPortClaims, ReadsTheTreeAndFindsTheInnermostClaim) {
  std::vector<IoRegion> regions = parseIoPorts(test::readFile(kFixtures / "desktop/proc/ioports"));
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
  EXPECT_TRUE(
      addressesHidden(parseIoPorts(test::readFile(kFixtures / "nobody-view/proc/ioports"))));
  EXPECT_TRUE(parseIoPorts("not a region\n0100-00ff : backwards\n").empty());
}

TEST(KernelSerialLines, KnownUartsOnIoPortsFromProcAndSysfs) {
  std::vector<SerialLine> proc =
      parseProcSerial(test::readFile(kFixtures / "desktop/proc/tty/driver/serial"));
  ASSERT_EQ(proc.size(), 3u);  // unknown UARTs and the memory-mapped line left out
  EXPECT_EQ(proc[0].base, 0x3F8);
  EXPECT_EQ(proc[1].name(), "ttyS1");
  EXPECT_EQ(proc[2].base, 0xE000);
  EXPECT_EQ(proc[2].device, makedev(4, 68));

  // Without /proc (sysfs alone), and without sysfs (/proc alone): the same lines.
  for (const char* missing : {"proc", "sys"}) {
    Root root("desktop");
    fs::remove_all(root.path() / missing);
    std::vector<SerialLine> lines = kernelSerialLines(SystemFiles(root.path().string()));
    ASSERT_EQ(lines.size(), 3u) << "without " << missing;
    for (size_t k = 0; k < lines.size(); ++k) {
      EXPECT_EQ(lines[k].line, proc[k].line);
      EXPECT_EQ(lines[k].base, proc[k].base);
      EXPECT_EQ(lines[k].device, proc[k].device);
    }
  }
  // sysfs gives the device number when it differs from the usual one.
  Root root("desktop");
  root.setLineDevice("ttyS1", "204:65");
  EXPECT_EQ(kernelSerialLines(SystemFiles(root.path().string()))[1].device, makedev(204, 65));
}

TEST(SerialLineUsers, ConsolesAndTheDebuggerParameter) {
  std::vector<ConsoleEntry> consoles = parseConsoles(
      test::readFile(kFixtures / "console-on-ttyS0/proc/consoles") + "tty0 -WU (E  p  )    4:7\n");
  ASSERT_EQ(consoles.size(), 2u);
  EXPECT_EQ(consoles[0].name, "ttyS0");
  EXPECT_EQ(consoles[0].device, makedev(4, 64));
  EXPECT_EQ(consoles[1].device, makedev(4, 7));

  EXPECT_TRUE(kgdbocUses("ttyS1,115200\n", "ttyS1"));
  EXPECT_TRUE(kgdbocUses("kms,kbd,ttyS0", "ttyS0"));
  EXPECT_TRUE(kgdbocUses("ttyS0", "ttyS0"));
  EXPECT_FALSE(kgdbocUses("ttyS10,115200", "ttyS1"));
  EXPECT_FALSE(kgdbocUses("\n", "ttyS0"));
}

// Which listed bases the check lets through, and why it stops the others.
TEST(PortSafetyCheck, EachListedBaseAgainstTheDesktopPc) {
  struct Case {
    uint16_t base;
    const char* foreignOwner;  // nullptr: not claimed by another device
    bool busy;
  };
  const Case cases[] = {
      {0x03F8, nullptr, false},  // ttyS0, closed: the console is on tty0
      {0x03F4, nullptr, false},  // half in ttyS0's region
      {0x02F8, nullptr, true},   // ttyS1 is the debugger's link
      {0x02FC, nullptr, true},   // overlapping ttyS1's registers
      {0x03E8, nullptr, false},  // ttyS2 has no UART as far as the driver knows
      {0x0100, nullptr, false},  // unclaimed: an ISA card the kernel knows nothing of
      {0xE000, nullptr, false},  // the PCI card's UART, its driver bound
      {0xE010, nullptr, false},  // a PCI serial card without a driver
      {0x0020, "pic1", false},
      {0x0CF8, "PCI conf1", false},
      {0x0378, "parport0", false},
      {0x0400, "ACPI PM1a_EVT_BLK", false},
      {0x0170, "ata_piix", false},
      {0xE020, "0000:01:00.2", false},       // a PCI USB controller
      {0xE01C, "0000:01:00.2", false},       // its registers reached from below
      {0x03FC, "ACPI PM1a_EVT_BLK", false},  // offsets 4 to 7 past ttyS0
      {0xFFF9, "dma1", false},               // offsets past FFFF wrap to 0000
  };
  for (const Case& c : cases) {
    PortSafety safety = check(kFixtures / "desktop", {0x03F8, c.base});
    SCOPED_TRACE("base " + std::to_string(c.base));
    EXPECT_TRUE(safety.unchecked.empty());
    if (c.foreignOwner == nullptr) {
      EXPECT_TRUE(safety.foreign.empty());
    } else {
      ASSERT_EQ(safety.foreign.size(), 1u);
      EXPECT_EQ(safety.foreign[0].index, 2);
      EXPECT_EQ(safety.foreign[0].base, c.base);
      EXPECT_EQ(safety.foreign[0].region.name, c.foreignOwner);
    }
    ASSERT_EQ(safety.busy.size(), c.busy ? 1u : 0u);
    if (c.busy) {
      EXPECT_EQ(safety.busy[0].index, 2);
      EXPECT_EQ(safety.busy[0].line.name(), "ttyS1");
      ASSERT_EQ(safety.busy[0].users.size(), 1u);
      EXPECT_EQ(safety.busy[0].users[0].kind, LineUser::Kind::Debugger);
    }
  }
}

TEST(PortSafetyCheck, TheKernelConsoleOnThisMachinesTtyS0) {
  PortSafety safety = check(kFixtures / "console-on-ttyS0", {0x03F8, 0x02F8});
  EXPECT_TRUE(safety.foreign.empty());
  ASSERT_EQ(safety.busy.size(), 1u);
  EXPECT_EQ(safety.busy[0].line.name(), "ttyS0");
  ASSERT_EQ(safety.busy[0].users.size(), 1u);
  EXPECT_EQ(safety.busy[0].users[0].kind, LineUser::Kind::Console);
}

TEST(PortSafetyCheck, WhatCannotBeSeenIsNotTakenAsFree) {
  TempDir empty;
  PortSafety noProc = check(empty.path(), {0x03F8});
  ASSERT_EQ(noProc.unchecked.size(), 1u);
  EXPECT_NE(noProc.unchecked[0].find("/proc/ioports cannot be read"), std::string::npos);
  PortSafety hidden = check(kFixtures / "nobody-view", {0x03F8});
  ASSERT_EQ(hidden.unchecked.size(), 1u);
  EXPECT_NE(hidden.unchecked[0].find("shows no addresses"), std::string::npos);
}

// A process holds the line open by its own name, through a link, and through
// a node of the same device number made elsewhere; one holds something else.
TEST(PortSafetyCheck, FindsEveryProcessHoldingTheLineByAnyName) {
  Terminal line;
  ASSERT_FALSE(line.path().empty());
  Root root("desktop");
  root.setLineDevice("ttyS0", line.deviceText());
  fs::path alias = root.path() / "modem";
  fs::create_symlink(line.path(), alias);
  root.addProcess(612, "agetty", 0, line.path());
  root.addProcess(700, "minicom", 3, alias.string());
  root.addProcess(701, "cat", 1, "/dev/null");

  PortSafety safety = check(root.path(), {0x03F8, 0x02E8});
  ASSERT_EQ(safety.busy.size(), 1u);
  const BusyPort& busy = safety.busy[0];
  EXPECT_EQ(busy.index, 1);
  EXPECT_EQ(busy.line.name(), "ttyS0");
  ASSERT_EQ(busy.users.size(), 2u);
  std::vector<std::string> commands;
  for (const LineUser& user : busy.users) {
    EXPECT_EQ(user.kind, LineUser::Kind::Process);
    commands.push_back(std::to_string(user.pid) + " " + user.command + " " + user.opened);
  }
  std::sort(commands.begin(), commands.end());
  EXPECT_EQ(commands, (std::vector<std::string>{"612 agetty " + line.path(),
                                                "700 minicom " + alias.string()}));
}

// On the live /proc: this test process holding a terminal is found by pid.
TEST(PortSafetyCheck, FindsThisProcessInTheLiveProc) {
  Terminal terminal;
  ASSERT_FALSE(terminal.path().empty());
  SerialLine line{0, 0x3F8, terminal.device()};
  ProcessScan scan = scanProcesses(SystemFiles("/"), {line});
  bool found = false;
  for (const ProcessScan::Holder& holder : scan.holders)
    found = found || (holder.user.pid == getpid() && holder.user.opened == terminal.path());
  EXPECT_TRUE(found);
}

TEST(PortSafetyCheck, TheMessageSaysWhatWhoAndWhatToDo) {
  Terminal line;
  Root root("console-on-ttyS0");
  root.setLineDevice("ttyS0", line.deviceText());
  writeFile(root.path() / "proc/consoles", "ttyS0 -W- (EC p a) " + line.deviceText() + "\n");
  root.addProcess(612, "agetty", 0, line.path());
  PortSafety busy = check(root.path(), {0x03F8});
  std::string refusal = refusalMessage(busy, false);
  for (const char* part : {"COM1 at 03F8", "ttyS0", "kernel console", "process 612 (agetty)",
                           "systemctl stop serial-getty@ttyS0.service", "console=ttyS0",
                           "TALVIREN.CFG", "--force", "nothing was touched"}) {
    EXPECT_NE(refusal.find(part), std::string::npos) << part << " in:\n" << refusal;
  }
  EXPECT_EQ(refusalMessage(busy, true), "");
  EXPECT_NE(forcedWarning(busy).find("--force"), std::string::npos);

  PortSafety claimed = check(root.path(), {0x0020});
  std::string foreign = refusalMessage(claimed, true);
  for (const char* part : {"COM1 at 0020", "0020-0021", "pic1", "not even with --force"})
    EXPECT_NE(foreign.find(part), std::string::npos) << part << " in:\n" << foreign;

  PortSafety free = check(root.path(), {0x02F8});
  EXPECT_EQ(refusalMessage(free, false), "");
  EXPECT_EQ(forcedWarning(free), "");
}

}  // namespace
}  // namespace zeltra::linux_host
