// The simulated PC described as QEMU's guest (qemu-pc.toml) gives the
// reports that zeltra gives in the QEMU guest (expected/<scenario>/), so a
// change in the core that moves one moves the other, and the QEMU test's
// expectations can be checked on this machine without booting anything.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "code_page_text.h"
#include "platform/posix/posix_port_list_file.h"
#include "platform/posix/skipped_line_notes.h"
#include "whole_run.h"

namespace zeltra::linux_host {
namespace {

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The form qemu-test.sh compares in: UTF-8, LF line ends, "#.##" for every
// figure with two decimals.
std::string asExpectedText(const std::string& cp866) {
  std::string out = zeltra::test::cp866ToUtf8(cp866);
  std::string text;
  for (size_t k = 0; k < out.size(); ++k) {
    if (out[k] == '\r' && k + 1 < out.size() && out[k + 1] == '\n')
      continue;
    // Digits, a point and two digits: "#.##".
    if (std::isdigit(static_cast<unsigned char>(out[k]))) {
      size_t end = k;
      while (end < out.size() && std::isdigit(static_cast<unsigned char>(out[end])))
        ++end;
      if (end + 2 < out.size() && out[end] == '.' &&
          std::isdigit(static_cast<unsigned char>(out[end + 1])) &&
          std::isdigit(static_cast<unsigned char>(out[end + 2]))) {
        text += "#.##";
        k = end + 2;
        continue;
      }
      text.append(out, k, end - k);
      k = end - 1;
      continue;
    }
    text += out[k];
  }
  return text;
}

// The machine as `qemu_pc_facts state` found the guest just before the run
// (expected/<scenario>/state-before.txt): both masks, and each UART's IER,
// LCR, MCR and divisor, with its FIFOs on where IIR showed them.
void takeGuestState(sim::MachineDescription& machine, const std::string& state) {
  std::istringstream lines(state);
  std::string line;
  while (std::getline(lines, line)) {
    unsigned master = 0, slave = 0;
    if (std::sscanf(line.c_str(), "master mask %X, slave mask %X", &master, &slave) == 2) {
      machine.masterMask = static_cast<uint8_t>(master);
      machine.slaveMask = static_cast<uint8_t>(slave);
      continue;
    }
    unsigned base = 0, ier = 0, iir = 0, lcr = 0, mcr = 0, divisor = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%X: IER %X IIR %X LCR %X MCR %X divisor %u", &base, &ier,
                          &iir, &lcr, &mcr, &divisor),
              6)
        << line;
    for (sim::SerialPortConfig& port : machine.serialPorts) {
      if (port.base != base)
        continue;
      port.registers = {.divisor = static_cast<uint16_t>(divisor),
                        .lcr = static_cast<uint8_t>(lcr),
                        .ier = static_cast<uint8_t>(ier),
                        .mcr = static_cast<uint8_t>(mcr),
                        .fcr = static_cast<uint8_t>((iir & 0xC0) != 0 ? 0x01 : 0x00)};
    }
  }
}

// The simulated PC's state after the run in the form of `qemu_pc_facts state`.
// IIR is shown as an idle UART's (01, or C1 with FIFOs on); a UART still
// interrupting shows "IIR ??", which no guest state has.
std::string asGuestState(const sim::MachineDescription& machine, const test::MachineState& state) {
  char line[96];
  std::snprintf(line, sizeof line, "master mask %02X, slave mask %02X\n", state.masterMask,
                state.slaveMask);
  std::string text = line;
  for (size_t k = 0; k < state.uarts.size(); ++k) {
    const sim::UartState& uart = state.uarts[k];
    char iir[4] = "??";
    if (!uart.intr)
      std::snprintf(iir, sizeof iir, "%02X", uart.fifoEnabled ? 0xC1 : 0x01);
    std::snprintf(line, sizeof line, "%04X: IER %02X IIR %s LCR %02X MCR %02X divisor %u\n",
                  machine.serialPorts[k].base, uart.ier, iir, uart.lcr, uart.mcr, uart.divisor);
    text += line;
  }
  return text;
}

// The writes to the interrupt controllers in the simulated PC's text trace
// ("  107.000 us  out 0020 <- 0A"), in the form of QEMU's pic_ioport_write
// trace ("pic_ioport_write master 1 addr 0x0 val 0xa").
std::string picWrites(const std::string& trace) {
  std::istringstream lines(trace);
  std::string line;
  std::string writes;
  while (std::getline(lines, line)) {
    double at = 0;
    unsigned port = 0, value = 0;
    if (std::sscanf(line.c_str(), " %lf us out %X <- %X", &at, &port, &value) != 3)
      continue;
    if (port != 0x20 && port != 0x21 && port != 0xA0 && port != 0xA1)
      continue;
    char write[64];
    std::snprintf(write, sizeof write, "pic_ioport_write master %d addr 0x%x val 0x%x\n",
                  port < 0xA0 ? 1 : 0, port & 1, value);
    writes += write;
  }
  return writes;
}

// The lines of the guest's standard error that name a skipped line of the
// port list.
std::string skippedLineNotes(const std::string& stderrText) {
  std::istringstream lines(stderrText);
  std::string notes;
  for (std::string line; std::getline(lines, line);) {
    if (line.find(": not a hex address: ") != std::string::npos)
      notes += line + "\n";
  }
  return notes;
}

// The guest's scenarios that run the whole diagnostic to its end as root:
// the same TALVIREN.CFG (scenarios/<name>/), the same report, the same
// skipped lines named and the same file after the run (expected/<name>/). Where the guest recorded
// its state around the run, the simulated PC starts from the state before and must end in the state
// after, and where it traced the interrupt controllers, it must write them the same. In `loopback`
// the report line of the echo port is the first of its timing-bound forms: the plug's byte is back
// at once.
class QemuPcOnTheSimulatedPc : public ::testing::TestWithParam<const char*> {};

TEST_P(QemuPcOnTheSimulatedPc, GivesTheReportOfTheQemuGuest) {
  const std::filesystem::path here = ZELTRA_QEMU_TEST_DIR;
  const std::string scenario = GetParam();
  const std::filesystem::path expected = here / "expected" / scenario;
  std::optional<std::string> listedFile;  // no TALVIREN.CFG unless the scenario has one
  const std::filesystem::path listed = here / "scenarios" / scenario / "TALVIREN.CFG";
  if (std::filesystem::exists(listed))
    listedFile = readFile(listed.string());

  sim::MachineDescription machine = test::machineNamed((here / "qemu-pc.toml").string());
  const bool stateRecorded = std::filesystem::exists(expected / "state-before.txt");
  if (stateRecorded)
    takeGuestState(machine, readFile((expected / "state-before.txt").string()));
  const bool picTraced = std::filesystem::exists(expected / "pic-writes");

  // As zeltra on Linux: the list read before the run, and the kernel owns
  // the interrupt controllers.
  const test::WholeRun run =
      test::runWhole(machine, {.portList = listedFile,
                               .trace = picTraced,
                               .finalControllers = FinalControllerState::AsFound,
                               .readListFirst = true});

  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(asExpectedText(run.report), readFile((expected / "stdout.txt").string()));
  std::string notes;
  for (const test::HeardLine& line : run.skippedLines) {
    const SkippedLine skipped{line.number, reinterpret_cast<const uint8_t*>(line.shown.data()),
                              static_cast<uint8_t>(line.shown.size()), line.cut};
    notes += posix::skippedLineMessage(posix::kPortListFileName, skipped);
  }
  EXPECT_EQ(notes, skippedLineNotes(readFile((expected / "stderr").string())));
  ASSERT_TRUE(run.portList);
  if (std::filesystem::exists(expected / "TALVIREN.CFG"))
    EXPECT_EQ(*run.portList, readFile((expected / "TALVIREN.CFG").string()));
  else
    EXPECT_EQ(asExpectedText(*run.portList), readFile((expected / "TALVIREN.CFG.txt").string()));
  EXPECT_EQ(run.after.masterMask, machine.masterMask);
  EXPECT_EQ(run.after.slaveMask, machine.slaveMask);
  if (stateRecorded) {
    EXPECT_EQ(asGuestState(machine, run.after), readFile((expected / "state-after.txt").string()));
  }
  if (picTraced) {
    EXPECT_EQ(picWrites(run.textTrace), readFile((expected / "pic-writes").string()));
  }
}

// A scenario's name as a test name: "masks-by-hand" becomes "masks_by_hand".
std::string testNameOf(const ::testing::TestParamInfo<const char*>& scenario) {
  std::string name;
  for (const char* c = scenario.param; *c != '\0'; ++c)
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, QemuPcOnTheSimulatedPc,
                         ::testing::Values("defaults", "listed", "listed-lf", "loopback",
                                           "masks-by-hand", "locale-utf8", "option-cp866",
                                           "getty-force", "two-at-once"),
                         testNameOf);

}  // namespace
}  // namespace zeltra::linux_host
