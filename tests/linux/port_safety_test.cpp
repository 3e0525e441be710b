// The check of the listed ports against the kernel's view, on fixture trees
// that hold /proc and /sys files in their real formats: a desktop PC, this
// build machine (a console on ttyS0), and what a process without root sees.
#include "platform/linux/port_safety_check.h"

#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/linux/fixed_port_ranges.h"
#include "system_fixture.h"

namespace zeltra::linux_host {
namespace {

using namespace test;

PortSafety check(const SystemFiles& files, std::initializer_list<uint16_t> bases) {
  return checkListedPorts(files, listing(bases));
}

PortSafety check(const fs::path& root, std::initializer_list<uint16_t> bases) {
  return check(SystemFiles(root.string()), bases);
}

size_t countOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

const char* const kSystemBoard = kReservedPortRanges[0].owner;
const char* const kPciConfiguration = kReservedPortRanges[1].owner;
const std::string kPastTheEnd = fixedRegionReachedBy(0xFFF9)->name;

// The owner of the legacy range that holds `port`.
const char* legacyOwner(uint16_t port) {
  for (const ReservedPortRange& range : kLegacyPortRanges) {
    if (port >= range.first && port <= range.last)
      return range.owner;
  }
  return nullptr;
}

// A fixture change: this program's PID namespace has that inode.
std::function<void(Root&)> inPidNamespace(ino_t inode) {
  return [inode](Root& root) {
    struct stat space = {};
    space.st_ino = inode;
    root.files().setStatus("/proc/self/ns/pid", space);
  };
}

// Which listed bases the check lets through, and why it stops the others.
TEST(PortSafetyCheck, EachListedBaseAgainstTheDesktopPc) {
  struct Case {
    uint16_t base;
    const char* foreignOwner;  // nullptr: not another device's
    bool fixed;                // refused as a range every PC has, not as a claim
    bool busy;
  };
  const Case cases[] = {
      {0x03F8, nullptr, false, false},            // ttyS0, closed: the console is on tty0
      {0x03F7, nullptr, false, false},            // half in ttyS0's region
      {0x03F4, legacyOwner(0x3F6), true, false},  // half in it, and on the IDE control register
      {0x02F8, nullptr, false, true},             // ttyS1 is the debugger's link
      {0x02FC, nullptr, false, true},             // overlapping ttyS1's registers
      {0x03E8, nullptr, false, false},            // ttyS2 has no UART as far as the driver knows
      {0x0100, nullptr, false, false},      // unclaimed: an ISA card the kernel knows nothing of
      {0xE000, nullptr, false, false},      // the PCI card's UART, its driver bound
      {0xE010, nullptr, false, false},      // a PCI serial card without a driver
      {0x0020, kSystemBoard, true, false},  // pic1 claims it too
      {0x0CF8, kPciConfiguration, true, false},  // so does PCI conf1
      {0x0378, "parport0", false, false},
      {0x0400, "ACPI PM1a_EVT_BLK", false, false},
      {0x0170, legacyOwner(0x170), true, false},    // ata_piix claims it too
      {0x03C0, legacyOwner(0x3C0), true, false},    // vga+ claims it too
      {0xE020, "0000:01:00.2", false, false},       // a PCI USB controller
      {0xE01C, "0000:01:00.2", false, false},       // its registers reached from below
      {0x03FC, "ACPI PM1a_EVT_BLK", false, false},  // offsets 4 to 7 past ttyS0
      {0xFFF9, kPastTheEnd.c_str(), true, false},   // its registers would wrap to 0000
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
      EXPECT_EQ(safety.foreign[0].fixed, c.fixed);
    }
    ASSERT_EQ(safety.busy.size(), c.busy ? 1u : 0u);
    if (c.busy) {
      EXPECT_EQ(safety.busy[0].index, 2);
      EXPECT_EQ(safety.busy[0].lineName, "ttyS1");
      ASSERT_EQ(safety.busy[0].users.size(), 1u);
      EXPECT_EQ(safety.busy[0].users[0].kind, LineUser::Kind::Debugger);
      std::string refusal = refusalMessage(safety, false);
      for (const char* part :
           {"the kernel debugger uses it (kgdboc=ttyS1)", "detach the kernel debugger"})
        EXPECT_NE(refusal.find(part), std::string::npos) << part << " in:\n" << refusal;
    }
  }
}

// The ranges every PC has refuse a base whatever /proc shows, and --force
// does not change that; the bases just beside them are not refused.
TEST(PortSafetyCheck, FixedRangesAreRefusedWhateverTheKernelShows) {
  struct Case {
    uint16_t base;
    const char* owner;  // nullptr: clear of every fixed range
  };
  const Case cases[] = {
      {0x0000, kSystemBoard},
      {0x0020, kSystemBoard},       // the master 8259
      {0x0040, kSystemBoard},       // the timer
      {0x0091, kSystemBoard},       // 92 is the A20 gate
      {0x00A0, kSystemBoard},       // the slave 8259
      {0x00F8, kSystemBoard},       // the coprocessor
      {0x0CF1, kPciConfiguration},  // reaches CF8 from below
      {0x0CF8, kPciConfiguration},
      {0x0CFC, kPciConfiguration},
      {0xFFF9, kPastTheEnd.c_str()},
      {0xFFFF, kPastTheEnd.c_str()},
      {0x03B0, legacyOwner(0x3B0)},
      {0x03BC, legacyOwner(0x3BC)},  // LPT3, on the monochrome adapter
      {0x03A9, legacyOwner(0x3B0)},  // its last register is 3B0
      {0x03C0, legacyOwner(0x3C0)},
      {0x03D4, legacyOwner(0x3D4)},
      {0x03D8, legacyOwner(0x3D8)},
      {0x01F0, legacyOwner(0x1F0)},
      {0x01F7, legacyOwner(0x1F7)},
      {0x0170, legacyOwner(0x170)},
      {0x03F0, legacyOwner(0x3F6)},  // reaches the primary control register
      {0x0370, legacyOwner(0x376)},  // the secondary one
      {0x04D0, legacyOwner(0x4D0)},
      {0x04CA, legacyOwner(0x4D0)},
      {0x0278, legacyOwner(0x279)},  // LPT2's base reaches the PnP address port
      {0x0272, legacyOwner(0x279)},
      {0x0A78, legacyOwner(0xA79)},
      {0x0100, nullptr},  // the first port past the system board
      {0x0CF0, nullptr},  // CF0-CF7, just below PCI configuration
      {0x0D00, nullptr},
      {0xFFF8, nullptr},  // the highest base whose registers all exist
      {0x03A8, nullptr},  // 3A8-3AF, just below the video range
      {0x03E0, nullptr},  // 3E0-3E7, just above it
      {0x03E8, nullptr},
      {0x03F8, nullptr},  // 3F8-3FF, past the primary control register
      {0x01F8, nullptr},
      {0x0168, nullptr},
      {0x04D2, nullptr},
      {0x0280, nullptr},
      {0x0A7A, nullptr},
      {0x0378, nullptr},  // LPT1: refused only while a driver claims it
  };
  TempDir noProc;
  Root emptyIoPorts("desktop");
  emptyIoPorts.write("/proc/ioports", "");
  struct View {
    const char* what;
    SystemFiles files;
  };
  const View views[] = {
      {"no /proc", SystemFiles(noProc.path().string())},
      {"an empty /proc/ioports", emptyIoPorts.files()},
      {"addresses hidden", SystemFiles((kFixtures / "nobody-view").string())},
      {"a console on ttyS0", SystemFiles((kFixtures / "console-on-ttyS0").string())},
  };
  for (const Case& c : cases) {
    for (const View& view : views) {
      SCOPED_TRACE(std::to_string(c.base) + " with " + view.what);
      PortSafety safety = check(view.files, {c.base});
      if (c.owner == nullptr) {
        EXPECT_TRUE(safety.foreign.empty());
        continue;
      }
      ASSERT_EQ(safety.foreign.size(), 1u);
      EXPECT_TRUE(safety.foreign[0].fixed);
      EXPECT_EQ(safety.foreign[0].region.name, c.owner);
      for (bool force : {false, true}) {
        std::string refusal = refusalMessage(safety, force);
        EXPECT_NE(refusal.find("not even with --force"), std::string::npos) << refusal;
        EXPECT_NE(refusal.find(c.owner), std::string::npos) << refusal;
      }
    }
  }
}

TEST(PortSafetyCheck, TheKernelConsoleOnThisMachinesTtyS0) {
  PortSafety safety = check(kFixtures / "console-on-ttyS0", {0x03F8, 0x02F8});
  EXPECT_TRUE(safety.foreign.empty());
  EXPECT_TRUE(safety.unchecked.empty());
  ASSERT_EQ(safety.busy.size(), 1u);
  EXPECT_EQ(safety.busy[0].lineName, "ttyS0");
  // /proc/consoles and console=ttyS0,115200n8 on the command line: one console.
  ASSERT_EQ(safety.busy[0].users.size(), 1u);
  EXPECT_EQ(safety.busy[0].users[0].kind, LineUser::Kind::Console);
  EXPECT_EQ(safety.busy[0].users[0].parameter, "console=ttyS0");
}

// A console the command line names, where /proc/consoles does not tie it to
// the line: an early console has no device number. On a line of the driver
// and at an address the driver has no line for.
TEST(PortSafetyCheck, ConsolesOnTheCommandLine) {
  struct Case {
    const char* commandLine;
    uint16_t base;
    bool driverOff;        // the driver has no line (8250.nr_uarts=0)
    const char* lineName;  // nullptr: not busy
    const char* said;
  };
  const Case cases[] = {
      {"earlyprintk=serial,ttyS0,9600,keep", 0x3F8, false, "ttyS0",
       "the kernel's early console writes to it (earlyprintk=serial,ttyS0,9600,keep)"},
      {"earlyprintk=serial,ttyS0,9600,keep", 0x3F8, true, "",
       "is in use by the kernel: the kernel's early console writes to it"},
      {"earlyprintk=ttyS1", 0x2F8, true, "", "(earlyprintk=ttyS1)"},
      {"earlycon=uart,io,0x3f8,115200", 0x3F8, true, "", "(earlycon=uart,io,0x3f8,115200)"},
      {"console=uart8250,io,0x3f8", 0x3F8, false, "ttyS0",
       "it is the kernel console (console=uart8250,io,0x3f8)"},
      {"console=ttyS0,115200", 0x3F8, false, "ttyS0", "it is the kernel console (console=ttyS0"},
      {"console=ttyS0,115200", 0x3F8, true, nullptr, ""},  // no such line: no such console
      {"console=ttyS0 console=tty0", 0x2E8, false, nullptr, ""},
      {"console=uart8250,mmio,0x3f8", 0x3F8, false, nullptr, ""},
      {"earlyprintk=vga", 0x3F8, true, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.commandLine) + (c.driverOff ? ", driver off" : ""));
    Root root("desktop");
    root.write("/proc/cmdline", std::string(c.commandLine) + "\n");
    if (c.driverOff) {
      root.write("/proc/tty/driver/serial", "serinfo:1.0 driver revision:\n");
      root.remove("/sys/class/tty");
      fs::create_directories(root.path() / "sys/class/tty");
    }
    PortSafety safety = check(root.files(), {c.base});
    EXPECT_TRUE(safety.unchecked.empty());
    if (c.lineName == nullptr) {
      EXPECT_TRUE(safety.busy.empty());
      continue;
    }
    ASSERT_EQ(safety.busy.size(), 1u);
    EXPECT_EQ(safety.busy[0].lineName, c.lineName);
    std::string refusal = refusalMessage(safety, false);
    EXPECT_NE(refusal.find(c.said), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("boot without "), std::string::npos) << refusal;
    EXPECT_EQ(refusalMessage(safety, true), "");
  }
}

// Every kind of blind spot refuses the run unless --force, with one line
// for its kind. The PID namespace and the processes matter only when a
// listed base is a line of the driver: here ttyS0 at 3F8.
TEST(PortSafetyCheck, EachKindOfBlindSpotRefusesUnlessForced) {
  struct Case {
    const char* what;
    std::function<void(Root&)> blind;
    const char* said;
  };
  const Case cases[] = {
      {"no /proc/ioports", [](Root& root) { root.remove("/proc/ioports"); },
       "/proc/ioports cannot be read"},
      {"an empty /proc/ioports", [](Root& root) { root.write("/proc/ioports", ""); },
       "/proc/ioports is empty"},
      {"an unreadable /proc/ioports",
       [](Root& root) {
         root.write("/proc/ioports",
                    "\x7f"
                    "ELF");
       },
       "not in the kernel's format"},
      {"addresses hidden",
       [](Root& root) {
         root.write("/proc/ioports",
                    zeltra::test::readFile(kFixtures / "nobody-view/proc/ioports"));
       },
       "shows no addresses"},
      {"no /sys and an empty driver file",
       [](Root& root) {
         root.remove("/sys");
         root.write("/proc/tty/driver/serial", "");
       },
       "serial lines cannot be listed"},
      {"no /proc/consoles", [](Root& root) { root.remove("/proc/consoles"); }, "/proc/consoles"},
      {"an empty /proc/consoles", [](Root& root) { root.write("/proc/consoles", ""); },
       "/proc/consoles"},
      {"no /proc/cmdline", [](Root& root) { root.remove("/proc/cmdline"); }, "/proc/cmdline"},
      {"earlycon with the SPCR table refused",
       [](Root& root) {
         root.write("/proc/cmdline", "earlycon\n");
         root.files().refuse("/sys/firmware/acpi/tables/SPCR", EACCES);
       },
       "SPCR"},
      {"a PID namespace of its own", inPidNamespace(0xF0000012), "PID namespace of its own"},
      {"the PID namespace refused",
       [](Root& root) { root.files().refuse("/proc/self/ns/pid", EACCES); }, "/proc/self/ns/pid"},
      {"the processes not listed", [](Root& root) { root.files().refuse("/proc", EACCES); },
       "processes cannot be listed"},
      {"a descriptor refused",
       [](Root& root) {
         root.addProcess(612, "agetty");
         root.addOpenFile(612, 612, 0, "/dev/null");
         root.addOpenFile(612, 612, 1, "/dev/null");
         root.files().refuse(Root::fdPath(612, 612, 1), EACCES);
       },
       "the open files of 1 process cannot be seen (pid 612 agetty)"},
      {"a thread's descriptors refused",
       [](Root& root) {
         root.addProcess(700, "minicom");
         root.addOpenFile(700, 701, 3, "/dev/null");
         root.files().refuse("/proc/700/task/701/fd", EPERM);
       },
       "(pid 700 minicom)"},
      {"the threads refused",
       [](Root& root) {
         root.addProcess(700, "minicom");
         root.files().refuse("/proc/700/task", EACCES);
       },
       "(pid 700 minicom)"},
      {"the status refused",
       [](Root& root) {
         root.addProcess(700, "minicom");
         root.files().refuse("/proc/700/stat", EACCES);
       },
       "(pid 700 minicom)"},
      {"the status not of its format",
       [](Root& root) {
         root.addProcess(700, "minicom");
         root.write("/proc/700/stat", "700 minicom\n");
       },
       "(pid 700 minicom)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Root root("desktop");
    EXPECT_TRUE(check(root.files(), {0x03F8}).unchecked.empty());
    c.blind(root);
    PortSafety safety = check(root.files(), {0x03F8});
    ASSERT_EQ(safety.unchecked.size(), 1u);
    EXPECT_NE(safety.unchecked[0].find(c.said), std::string::npos) << safety.unchecked[0];
    std::string refusal = refusalMessage(safety, false);
    EXPECT_EQ(countOf(refusal, "cannot tell whether"), 1u) << refusal;
    EXPECT_NE(refusal.find("--force"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("nothing was touched"), std::string::npos) << refusal;
    EXPECT_EQ(refusalMessage(safety, true), "");
    std::string warning = forcedWarning(safety);
    EXPECT_NE(warning.find(c.said), std::string::npos) << warning;
    EXPECT_NE(warning.find("going on all the same"), std::string::npos) << warning;
  }
}

// What is no blind spot: the initial PID namespace, a kernel without PID
// namespaces, processes and threads that ended during the scan, a kernel
// thread's descriptors, and, with no listed base on a line of the driver,
// processes at all.
TEST(PortSafetyCheck, WhatIsNoBlindSpot) {
  struct Case {
    const char* what;
    std::function<void(Root&)> setUp;
    uint16_t base;
  };
  const Case cases[] = {
      {"the initial PID namespace", inPidNamespace(0xEFFFFFFC), 0x3F8},
      {"no PID namespaces", [](Root& root) { root.files().refuse("/proc/self/ns/pid", ENOENT); },
       0x3F8},
      {"a process gone after the listing",
       [](Root& root) {
         root.addProcess(700, "minicom");
         root.files().refuse("/proc/700/task", ENOENT);
       },
       0x3F8},
      {"a thread gone",
       [](Root& root) {
         root.addProcess(700, "minicom");
         root.addOpenFile(700, 701, 3, "/dev/null");
         root.files().refuse("/proc/700/task/701/fd", ENOENT);
       },
       0x3F8},
      {"a descriptor closed",
       [](Root& root) {
         root.addProcess(700, "minicom");
         root.addOpenFile(700, 700, 3, "/dev/null");
         root.files().refuse(Root::fdPath(700, 700, 3), ENOENT);
       },
       0x3F8},
      {"a kernel thread",
       [](Root& root) {
         root.addProcess(2, "kthreadd", 0, 0x00208040);
         root.files().refuse("/proc/2/task", EACCES);
       },
       0x3F8},
      {"no line at stake",
       [](Root& root) {
         root.addProcess(1, "init");
         root.files().refuse("/proc/1/task", EACCES);
         root.files().refuse("/proc/self/ns/pid", EACCES);
       },
       0x0100},
  };
  for (const Case& c : cases) {
    Root root("desktop");
    c.setUp(root);
    PortSafety safety = check(root.files(), {c.base});
    EXPECT_TRUE(safety.unchecked.empty()) << c.what << ": " << safety.unchecked[0];
    EXPECT_EQ(refusalMessage(safety, false), "") << c.what;
  }
}

// Many processes out of sight make one line, not one each.
TEST(PortSafetyCheck, ProcessesOutOfSightMakeOneLine) {
  Root root("desktop");
  for (int pid = 100; pid < 151; ++pid) {
    root.addProcess(pid, "p" + std::to_string(pid));
    root.files().refuse("/proc/" + std::to_string(pid) + "/task", EACCES);
  }
  PortSafety safety = check(root.files(), {0x03F8});
  ASSERT_EQ(safety.unchecked.size(), 1u);
  EXPECT_NE(safety.unchecked[0].find("the open files of 51 processes cannot be seen (pid "),
            std::string::npos)
      << safety.unchecked[0];
  EXPECT_NE(safety.unchecked[0].find(" and 48 more)"), std::string::npos) << safety.unchecked[0];
  EXPECT_EQ(countOf(refusalMessage(safety, false), "\n"), 3u) << refusalMessage(safety, false);
}

// Every way a process can hold ttyS0 (3F8): through a file of any of its
// threads, as its controlling terminal, and through /dev/tty and
// /dev/console, which stand for that terminal and the preferred console.
TEST(PortSafetyCheck, FindsEveryKindOfHolder) {
  const dev_t ttyS0 = makedev(4, 64);
  const dev_t pts1 = makedev(136, 1);
  const dev_t devTty = makedev(5, 0);
  const dev_t devConsole = makedev(5, 1);
  struct Case {
    const char* what;
    std::function<void(Root&)> setUp;
    const char* said;  // nullptr: ttyS0 is free
  };
  // A process with /dev/console open, and these consoles (nullptr: the
  // desktop's, tty0 alone).
  auto holdingConsole = [=](const char* consoles) {
    return [=](Root& root) {
      if (consoles != nullptr)
        root.write("/proc/consoles", consoles);
      root.addProcess(700, "logger");
      root.addOpenDevice(700, 700, 1, "/dev/console", devConsole);
    };
  };
  const Case cases[] = {
      {"a second thread, the first one ended",
       [=](Root& root) {
         root.addProcess(700, "holder");
         root.addOpenDevice(700, 701, 4, "/dev/ttyS0", ttyS0);
       },
       "process 700 (holder) has /dev/ttyS0 open"},
      {"the controlling terminal alone", [=](Root& root) { root.addProcess(700, "sh", ttyS0); },
       "process 700 (sh) has it as its controlling terminal"},
      {"/dev/tty, standing for the controlling terminal ttyS0",
       [=](Root& root) {
         root.addProcess(700, "sh", ttyS0);
         root.addOpenDevice(700, 700, 0, "/dev/tty", devTty);
       },
       "process 700 (sh) has /dev/tty open"},
      {"/dev/tty, standing for a pseudo-terminal",
       [=](Root& root) {
         root.addProcess(700, "sh", pts1);
         root.addOpenDevice(700, 700, 0, "/dev/tty", devTty);
       },
       nullptr},
      {"/dev/console, ttyS0 the preferred console",
       holdingConsole("tty0 -WU (E  p  ) 4:7\nttyS0 -W- (EC p a) 4:64\n"),
       "it is the kernel console (console=ttyS0); process 700 (logger) has /dev/console open"},
      {"/dev/console, tty0 the preferred console",
       holdingConsole("tty0 -WU (EC p  ) 4:7\nttyS0 -W- (E  p a) 4:64\n"),
       "it is the kernel console (console=ttyS0)."},
      {"/dev/console, no console preferred, ttyS0 one of them",
       holdingConsole("tty0 -WU (E  p  ) 4:7\nttyS0 -W- (E  p a) 4:64\n"),
       "process 700 (logger) has /dev/console open"},
      {"/dev/console, tty0 the only console", holdingConsole(nullptr), nullptr},
      {"a file and the terminal: counted once, by the file",
       [=](Root& root) {
         root.addProcess(700, "minicom", ttyS0);
         root.addOpenDevice(700, 700, 3, "/dev/modem", ttyS0);
         root.addOpenDevice(700, 701, 3, "/dev/modem", ttyS0);
       },
       "ttyS0 of the kernel's serial driver, and it is in use: process 700 (minicom) has "
       "/dev/modem open.\n"},
      {"another terminal", [=](Root& root) { root.addProcess(700, "sh", pts1); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Root root("desktop");
    c.setUp(root);
    PortSafety safety = check(root.files(), {0x03F8});
    EXPECT_TRUE(safety.unchecked.empty());
    ASSERT_EQ(safety.busy.size(), c.said == nullptr ? 0u : 1u);
    if (c.said != nullptr) {
      std::string refusal = refusalMessage(safety, false);
      EXPECT_NE(refusal.find(c.said), std::string::npos) << refusal;
    }
  }
}

// A process holds the line open by its own name, through a link, and through
// a node of the same device number made elsewhere; one holds something else.
TEST(PortSafetyCheck, FindsEveryProcessHoldingTheLineByAnyName) {
  Terminal line;
  ASSERT_FALSE(line.path().empty());
  Root root("desktop");
  root.setLineDevice("ttyS0", line.device());
  fs::path alias = root.path() / "modem";
  fs::create_symlink(line.path(), alias);
  root.addProcess(612, "agetty");
  root.addOpenFile(612, 612, 0, line.path());
  root.addProcess(700, "minicom");
  root.addOpenFile(700, 700, 3, alias.string());
  root.addProcess(701, "cat");
  root.addOpenFile(701, 701, 1, "/dev/null");

  PortSafety safety = check(root.files(), {0x03F8, 0x02E8});
  ASSERT_EQ(safety.busy.size(), 1u);
  const BusyPort& busy = safety.busy[0];
  EXPECT_EQ(busy.index, 1);
  EXPECT_EQ(busy.lineName, "ttyS0");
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
  ProcessScan scan = scanProcesses(SystemFiles("/"), {line}, {});
  bool found = false;
  for (const ProcessScan::Holder& holder : scan.holders)
    found = found || (holder.user.pid == getpid() && holder.user.opened == terminal.path());
  EXPECT_TRUE(found);
}

TEST(PortSafetyCheck, TheMessageSaysWhatWhoAndWhatToDo) {
  Terminal line;
  Root root("console-on-ttyS0");
  root.setLineDevice("ttyS0", line.device());
  root.write("/proc/consoles", "ttyS0 -W- (EC p a) " + deviceText(line.device()) + "\n");
  root.addProcess(612, "agetty");
  root.addOpenFile(612, 612, 0, line.path());
  PortSafety busy = check(root.files(), {0x03F8});
  std::string refusal = refusalMessage(busy, false);
  for (const char* part : {"COM1 at 03F8", "ttyS0", "kernel console", "process 612 (agetty)",
                           "systemctl stop serial-getty@ttyS0.service", "console=ttyS0",
                           "TALVIREN.CFG", "--force", "nothing was touched"}) {
    EXPECT_NE(refusal.find(part), std::string::npos) << part << " in:\n" << refusal;
  }
  EXPECT_EQ(refusalMessage(busy, true), "");
  EXPECT_NE(forcedWarning(busy).find("--force"), std::string::npos);

  PortSafety fixed = check(root.files(), {0x0020});
  std::string board = refusalMessage(fixed, true);
  for (const char* part :
       {"COM1 at 0020", "0000-00FF", kSystemBoard, "not even with --force", "nothing was touched"})
    EXPECT_NE(board.find(part), std::string::npos) << part << " in:\n" << board;
  EXPECT_EQ(board.find("unload the driver"), std::string::npos) << board;

  PortSafety claimed = check(kFixtures / "desktop", {0x0378});
  std::string foreign = refusalMessage(claimed, true);
  for (const char* part :
       {"COM1 at 0378", "0378-037A", "parport0", "not even with --force", "unload the driver"})
    EXPECT_NE(foreign.find(part), std::string::npos) << part << " in:\n" << foreign;

  PortSafety free = check(root.files(), {0x02F8});
  EXPECT_EQ(refusalMessage(free, false), "");
  EXPECT_EQ(forcedWarning(free), "");
}

}  // namespace
}  // namespace zeltra::linux_host
