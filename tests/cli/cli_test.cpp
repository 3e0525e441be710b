// zeltra-sim as a user meets it: options, presets and description files,
// the report's bytes, the port-list file in the run's directory, console
// breaks and the exit codes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "run_process.h"

namespace zeltra::test {
namespace {

namespace fs = std::filesystem;

const std::string kZeltraSim = ZELTRA_SIM_PATH;
const std::string kBanner =
    "ZELTRA the check.\r\n"
    "-- Detected ports, irqs and FIFO ability --\r\n";
const std::string kDefaultPortList = "03F8\r\n02F8\r\n03E8\r\n02E8\r\n";

// A fresh directory for one test, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "zeltra-cli-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

ProcessResult zeltraSim(const std::vector<std::string>& args, const TempDir& cwd) {
  return runProcess(kZeltraSim, args, cwd.path());
}

ProcessOptions fullDiskOutput() {
  ProcessOptions options;
  options.stdoutPath = "/dev/full";
  return options;
}

// Every line ends in CR LF, and no CR or LF stands anywhere else.
bool linesEndInCrLf(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))
      return false;
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
      return false;
  }
  return text.empty() || text.back() == '\n';
}

std::vector<std::string> presetNames(const TempDir& cwd) {
  ProcessResult list = zeltraSim({"--list-machines"}, cwd);
  std::vector<std::string> names;
  std::istringstream lines(list.out);
  for (std::string line; std::getline(lines, line);) {
    names.push_back(line.substr(0, line.find(' ')));
  }
  return names;
}

// The figure named `name` in the --stats lines ("name: value ...").
uint64_t figure(const std::string& stats, const std::string& name) {
  size_t at = stats.find(name + ": ");
  return at == std::string::npos ? 0 : std::stoull(stats.substr(at + name.size() + 2));
}

TEST(ZeltraSimCli, HelpAndVersionEndWithZero) {
  TempDir cwd;
  ProcessResult help = zeltraSim({"--help"}, cwd);
  EXPECT_EQ(help.exitCode, 0);
  for (const char* option : {"--machine", "--list-machines", "--dir", "--encoding", "--trace",
                             "--vcd", "--stats", "--break-at", "--version"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  ProcessResult version = zeltraSim({"--version"}, cwd);
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("zeltra-sim ", 0), 0u) << version.out;
  EXPECT_FALSE(fs::exists(cwd.file("TALVIREN.CFG")));
}

TEST(ZeltraSimCli, ListMachinesGivesOneLineEach) {
  TempDir cwd;
  ProcessResult list = zeltraSim({"--list-machines"}, cwd);
  ASSERT_EQ(list.exitCode, 0) << list.err;
  std::vector<std::string> names = presetNames(cwd);
  EXPECT_NE(std::find(names.begin(), names.end(), "typical"), names.end()) << list.out;
  std::istringstream lines(list.out);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_GT(line.find_first_not_of(' ', line.find(' ')), line.find(' '))
        << "no summary: " << line;
  }
}

TEST(ZeltraSimCli, EveryPresetRunsToTheEnd) {
  TempDir cwd;
  std::vector<std::string> names = presetNames(cwd);
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    TempDir run;
    ProcessResult result = zeltraSim({"--machine", name, "--dir", run.path()}, cwd);
    EXPECT_EQ(result.exitCode, 0) << name << ": " << result.err;
    EXPECT_EQ(result.out.rfind(kBanner, 0), 0u) << name;
    EXPECT_TRUE(linesEndInCrLf(result.out)) << name;
    EXPECT_EQ(result.err, "") << name;
  }
}

TEST(ZeltraSimCli, WritesTheDefaultPortListInTheRunDirectoryOnly) {
  TempDir cwd;
  TempDir run;
  ProcessResult result = zeltraSim({"--dir", run.path()}, cwd);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(readFile(run.file("TALVIREN.CFG")), kDefaultPortList);
  EXPECT_FALSE(fs::exists(cwd.file("TALVIREN.CFG")));
}

TEST(ZeltraSimCli, WithoutDirUsesTheCurrentDirectory) {
  TempDir cwd;
  ProcessResult result = zeltraSim({}, cwd);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(readFile(cwd.file("TALVIREN.CFG")), kDefaultPortList);
}

TEST(ZeltraSimCli, ReadsThePortListFromTheRunDirectoryAndLeavesItAlone) {
  TempDir cwd;
  TempDir run;
  writeFile(run.file("TALVIREN.CFG"), "3F8\r\n");
  ProcessResult result = zeltraSim({"--dir", run.path()}, cwd);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(readFile(run.file("TALVIREN.CFG")), "3F8\r\n");
}

// A list written by any editor: LF or CR line ends and blanks around the
// digits give the run of the CR LF list, byte for byte, and nothing on
// standard error.
TEST(ZeltraSimCli, AnyLineEndsGiveTheRunOfTheCrLfList) {
  TempDir cwd;
  writeFile(cwd.file("TALVIREN.CFG"), "2F8\r\n3F8\r\n");
  ProcessResult reference = zeltraSim({}, cwd);
  ASSERT_EQ(reference.exitCode, 0) << reference.err;
  for (const std::string list : {"2F8\n3F8\n", "2F8\r3F8\r", " 2F8\t\n\t3F8 \n", "2F8\n3F8"}) {
    writeFile(cwd.file("TALVIREN.CFG"), list);
    ProcessResult result = zeltraSim({}, cwd);
    EXPECT_EQ(result.exitCode, 0) << testing::PrintToString(list);
    EXPECT_EQ(result.out, reference.out) << testing::PrintToString(list);
    EXPECT_EQ(result.err, "") << testing::PrintToString(list);
    EXPECT_EQ(readFile(cwd.file("TALVIREN.CFG")), list);
  }
}

// A line that is not an address is named on standard error, by the file as
// the run found it and the line's number, and skipped: the report is that
// of the addresses alone. A file of such lines only runs the four defaults
// and is left as the user wrote it.
TEST(ZeltraSimCli, NamesTheLinesThatAreNotAddresses) {
  TempDir cwd;
  TempDir run;
  writeFile(run.file("TALVIREN.CFG"), "2F8\r\n3F8\r\n");
  ProcessResult reference = zeltraSim({"--dir", run.path()}, cwd);
  ASSERT_EQ(reference.exitCode, 0) << reference.err;

  const std::string list = "2F8\nCOM1\n0x3F8\n3F8\n\x1B[2J\n";
  writeFile(cwd.file("TALVIREN.CFG"), list);
  ProcessResult here = zeltraSim({}, cwd);
  EXPECT_EQ(here.exitCode, 0);
  EXPECT_EQ(here.out, reference.out);
  EXPECT_EQ(here.err,
            "TALVIREN.CFG:2: not a hex address: \"COM1\"\n"
            "TALVIREN.CFG:3: not a hex address: \"0x3F8\"\n"
            "TALVIREN.CFG:5: not a hex address: \"\\x1B[2J\"\n");
  EXPECT_EQ(readFile(cwd.file("TALVIREN.CFG")), list);

  writeFile(run.file("TALVIREN.CFG"), "COM1\r\nCOM2\r\n");
  ProcessResult junk = zeltraSim({"--dir", run.path()}, cwd);
  EXPECT_EQ(junk.exitCode, 0);
  EXPECT_EQ(junk.err, run.path() + "/TALVIREN.CFG:1: not a hex address: \"COM1\"\n" + run.path() +
                          "/TALVIREN.CFG:2: not a hex address: \"COM2\"\n");
  EXPECT_EQ(readFile(run.file("TALVIREN.CFG")), "COM1\r\nCOM2\r\n");
  TempDir fresh;
  ProcessResult ofDefaults = zeltraSim({"--dir", fresh.path()}, cwd);
  EXPECT_EQ(junk.out, ofDefaults.out);
}

// Bad command lines and machines that cannot be built: a message, exit
// code 2, and nothing runs (no report, no port-list file).
TEST(ZeltraSimCli, RefusesWhatItCannotRun) {
  TempDir cwd;
  writeFile(cwd.file("broken.toml"), "[[uart\nbase = \n");
  writeFile(cwd.file("wrong.toml"), "[[uart]]\nbase = 0x3F8\nmodel = \"16551\"\n");
  fs::create_directory(cwd.file("folder.toml"));
  struct Case {
    std::vector<std::string> args;
    std::string messagePart;
  };
  const Case cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"--encoding", "latin1"}, "latin1"},
      {{"--break-at", "0"}, "--break-at"},
      {{"--break-at", "many"}, "many"},
      {{"--dir", cwd.file("no-such-dir")}, "no-such-dir"},
      {{"--machine", "no-such-machine"}, "no-such-machine"},
      {{"--machine", cwd.file("missing.toml")}, "missing.toml"},
      {{"--machine", cwd.file("broken.toml")}, "broken.toml:1: "},
      {{"--machine", cwd.file("wrong.toml")}, "wrong.toml:3: uart[0].model: "},
      {{"--machine", cwd.file("folder.toml")}, "folder.toml"},
      {{"--trace", cwd.file("no-such-dir/trace.txt")}, "trace.txt"},
      {{"--vcd", cwd.file("no-such-dir/wires.vcd")}, "wires.vcd"},
  };
  for (const Case& c : cases) {
    ProcessResult result = zeltraSim(c.args, cwd);
    EXPECT_EQ(result.exitCode, 2) << c.args[0] << " " << result.err;
    EXPECT_EQ(result.out, "") << c.args[0];
    EXPECT_NE(result.err.find(c.messagePart), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(cwd.file("TALVIREN.CFG"))) << c.args[0];
  }
}

// A machine of the user's own: the report shows what the file describes.
TEST(ZeltraSimCli, RunsAMachineDescriptionFile) {
  TempDir cwd;
  writeFile(cwd.file("pc.toml"),
            "name = \"bench\"\n"
            "[[uart]]\n"
            "base = 0x2E8\n"
            "irq = 5\n"
            "registers = { divisor = 6, mcr = 0x03 }\n"
            "plug = {}\n");
  writeFile(cwd.file("TALVIREN.CFG"), "2E8\r\n");
  ProcessResult result = zeltraSim({"--machine", "pc.toml", "--encoding", "utf8"}, cwd);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("COM1 02E8  05 есть  19200"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("IRQ5 использует только COM1"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Порт исправен."), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("COM2"), std::string::npos) << result.out;
}

// The Russian letters of code page 866 and their Unicode code points, as the
// code page's table gives them.
std::string cp866ToUtf8(const std::string& bytes) {
  std::string out;
  for (unsigned char byte : bytes) {
    uint32_t code = byte;
    if (byte >= 0x80 && byte <= 0xAF)
      code = 0x0410 + (byte - 0x80);
    else if (byte >= 0xE0 && byte <= 0xEF)
      code = 0x0440 + (byte - 0xE0);
    else if (byte == 0xF0)
      code = 0x0401;
    else if (byte == 0xF1)
      code = 0x0451;
    else if (byte >= 0x80)
      return "unexpected byte in the report";
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

TEST(ZeltraSimCli, Cp866GivesTheProgramsBytesAndUtf8TheirConversion) {
  TempDir cwd;
  ProcessResult cp866 = zeltraSim({"--encoding", "cp866"}, cwd);
  ProcessResult utf8 = zeltraSim({"--encoding", "utf8"}, cwd);
  ASSERT_EQ(cp866.exitCode, 0) << cp866.err;
  ASSERT_EQ(utf8.exitCode, 0) << utf8.err;
  EXPECT_EQ(cp866.out.rfind(kBanner, 0), 0u);
  EXPECT_TRUE(linesEndInCrLf(cp866.out));
  EXPECT_EQ(utf8.out, cp866ToUtf8(cp866.out));
  // The name in any case; a name the program does not know is refused above.
  for (const char* name : {"CP866", "Cp866"})
    EXPECT_EQ(zeltraSim({"--encoding", name}, cwd).out, cp866.out) << name;
  for (const char* name : {"UTF8", "utf-8", "UTF-8"})
    EXPECT_EQ(zeltraSim({"--encoding", name}, cwd).out, utf8.out) << name;
}

// ProcessOptions that run the program under this locale only.
ProcessOptions inLocale(const char* lcAll, const char* lcCtype, const char* lang,
                        bool terminal = false) {
  ProcessOptions options;
  options.stdoutTerminal = terminal;
  auto set = [&](const char* name, const char* value) {
    options.environment.push_back(value ? std::string(name) + "=" + value : std::string(name));
  };
  set("LC_ALL", lcAll);
  set("LC_CTYPE", lcCtype);
  set("LANG", lang);
  return options;
}

// Without --encoding the locale's character set decides, on a terminal or
// not; --encoding overrides it.
TEST(ZeltraSimCli, TheLocaleChoosesTheDefaultEncoding) {
  TempDir cwd;
  std::string cp866 = zeltraSim({"--encoding", "cp866"}, cwd).out;
  std::string utf8 = zeltraSim({"--encoding", "utf8"}, cwd).out;
  struct Case {
    ProcessOptions options;
    std::vector<std::string> args;
    const std::string& expected;
    const char* what;
  };
  const Case cases[] = {
      {inLocale(nullptr, nullptr, "C.UTF-8"), {}, utf8, "LANG=C.UTF-8"},
      {inLocale(nullptr, "ru_RU.UTF-8", "C"), {}, utf8, "LC_CTYPE=ru_RU.UTF-8"},
      {inLocale("C", nullptr, "C.UTF-8"), {}, cp866, "LC_ALL=C"},
      {inLocale(nullptr, nullptr, nullptr), {}, cp866, "no locale"},
      {inLocale(nullptr, nullptr, nullptr, true), {}, cp866, "no locale, a terminal"},
      {inLocale(nullptr, nullptr, "C.UTF-8", true), {}, utf8, "LANG=C.UTF-8, a terminal"},
      {inLocale(nullptr, nullptr, "C.UTF-8"), {"--encoding", "cp866"}, cp866, "over UTF-8"},
      {inLocale("C", nullptr, nullptr, true), {"--encoding", "utf8"}, utf8, "over C"},
  };
  for (const Case& c : cases) {
    ProcessResult result = runProcess(kZeltraSim, c.args, cwd.path(), c.options);
    EXPECT_EQ(result.exitCode, 0) << c.what << ": " << result.err;
    EXPECT_EQ(result.out, c.expected) << c.what;
  }
}

// Every run starts without TALVIREN.CFG, so it makes the same operations:
// the break can fall on any of them, the file's creation included.
TEST(ZeltraSimCli, BreakEndsWith255AndKeepsTheReportSoFar) {
  TempDir cwd;
  auto runIn = [&](const TempDir& run, std::vector<std::string> args) {
    args.insert(args.end(), {"--dir", run.path()});
    return zeltraSim(args, cwd);
  };
  TempDir fullRun;
  ProcessResult full = runIn(fullRun, {"--stats"});
  ASSERT_EQ(full.exitCode, 0) << full.err;
  uint64_t operations = figure(full.err, "console and file operations");
  ASSERT_GT(operations, 2u) << full.err;

  size_t previousLength = 0;
  for (uint64_t n = 1; n <= operations; ++n) {
    TempDir run;
    ProcessResult broken = runIn(run, {"--break-at", std::to_string(n)});
    EXPECT_EQ(broken.exitCode, 255) << "break at " << n;
    EXPECT_LT(broken.out.size(), full.out.size()) << "break at " << n;
    EXPECT_EQ(full.out.compare(0, broken.out.size(), broken.out), 0) << "break at " << n;
    EXPECT_GE(broken.out.size(), previousLength) << "break at " << n;
    previousLength = broken.out.size();
  }
  TempDir first;
  EXPECT_EQ(runIn(first, {"--break-at", "1"}).out, "");
  EXPECT_FALSE(fs::exists(first.file("TALVIREN.CFG")));
  TempDir past;
  ProcessResult unbroken = runIn(past, {"--break-at", std::to_string(operations + 1)});
  EXPECT_EQ(unbroken.exitCode, 0);
  EXPECT_EQ(unbroken.out, full.out);
}

TEST(ZeltraSimCli, WritesTheTextTraceAndTheWaveformTogether) {
  TempDir cwd;
  ProcessResult result = zeltraSim({"--trace", "run.txt", "--vcd", "run.vcd"}, cwd);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::string trace = readFile(cwd.file("run.txt"));
  std::string vcd = readFile(cwd.file("run.vcd"));
  // The first probe of COM1 and the master mask written back at the end.
  EXPECT_NE(trace.find(" in  03FC -> "), std::string::npos);
  EXPECT_NE(trace.find(" out 0021 <- B8"), std::string::npos);
  EXPECT_NE(vcd.find("$enddefinitions $end"), std::string::npos);
  EXPECT_NE(vcd.find("$scope module COM1 $end"), std::string::npos);
}

// A trace, waveform or diagram file that cannot be written in full (here
// a full disk) gives exit code 3 after the whole run, and a message that
// names the kind of file, on a normal run and after a break alike; the
// report and the other files are whole.
TEST(ZeltraSimCli, AFileNotWrittenInFullGivesExitCode3AndSaysWhichKind) {
  struct Case {
    const char* option;
    const char* kind;
  };
  // What the other files must hold to be whole: the master mask written
  // back at the end, and the waveform's header.
  const std::vector<std::pair<std::string, std::string>> whole = {
      {"--trace", " out 0021 <- B8"}, {"--vcd", "$enddefinitions $end"}};
  for (const Case& c : {Case{"--trace", "text trace"}, Case{"--vcd", "waveform (VCD)"},
                        Case{"--svg", "timing diagram"}}) {
    // Run to its end, and broken off in the report, after the port work.
    for (const std::vector<std::string>& ending :
         {std::vector<std::string>{}, std::vector<std::string>{"--break-at", "60"}}) {
      SCOPED_TRACE(std::string(c.option) + (ending.empty() ? "" : " with a break"));
      TempDir cwd;
      std::vector<std::string> args = {c.option, "/dev/full", "--encoding", "cp866"};
      args.insert(args.end(), ending.begin(), ending.end());
      for (const auto& [other, content] : whole) {
        if (other != c.option) {
          args.push_back(other);
          args.push_back("whole" + other);
        }
      }
      ProcessResult result = zeltraSim(args, cwd);
      EXPECT_EQ(result.exitCode, 3) << result.err;
      EXPECT_EQ(result.err, "zeltra-sim: writing the " + std::string(c.kind) +
                                " /dev/full failed: the file is incomplete\n");
      std::vector<std::string> plain = {"--encoding", "cp866"};
      plain.insert(plain.end(), ending.begin(), ending.end());
      TempDir plainCwd;
      EXPECT_EQ(result.out, zeltraSim(plain, plainCwd).out) << "the report";
      for (const auto& [other, content] : whole) {
        if (other != c.option) {
          EXPECT_NE(readFile(cwd.file("whole" + other)).find(content), std::string::npos) << other;
        }
      }
    }
  }
}

// Started with standard output closed, the program must not let the trace
// file take descriptor 1: the report goes nowhere, the trace stays a trace.
TEST(ZeltraSimCli, AClosedStandardOutputNeverReceivesAFileOpenedLater) {
  TempDir cwd;
  ProcessOptions closed;
  closed.stdoutClosed = true;
  ProcessResult result =
      runProcess(kZeltraSim, {"--trace", "run.txt", "--vcd", "run.vcd", "--encoding", "cp866"},
                 cwd.path(), closed);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  for (const char* name : {"run.txt", "run.vcd"}) {
    std::string trace = readFile(cwd.file(name));
    EXPECT_EQ(trace.find("ZELTRA the check."), std::string::npos) << name;
    EXPECT_EQ(trace.find("\r\n"), std::string::npos) << name;
  }
  EXPECT_NE(readFile(cwd.file("run.txt")).find(" out 0021 <- B8"), std::string::npos);
}

// A break before any hardware is touched still leaves whole trace files.
TEST(ZeltraSimCli, BreakClosesTheTraceFiles) {
  TempDir cwd;
  ProcessResult result =
      zeltraSim({"--trace", "run.txt", "--vcd", "run.vcd", "--break-at", "1"}, cwd);
  ASSERT_EQ(result.exitCode, 255) << result.err;
  EXPECT_TRUE(fs::exists(cwd.file("run.txt")));
  EXPECT_EQ(readFile(cwd.file("run.txt")).find(" out "), std::string::npos);
  EXPECT_NE(readFile(cwd.file("run.vcd")).find("$enddefinitions $end"), std::string::npos);
}

// A real Ctrl-C while the simulated hardware is under test is held until the
// next console operation, the first line of the status table: the run goes
// on through the put-back of every port, then ends with 255 and the report
// cut after the banner. The point is fixed by the run itself, not by the
// host's speed: the trace goes to a FIFO that the test reads, so the run can
// get no further than the FIFO holds past the first trace lines the test
// has seen (a few thousand port accesses of the 179,000 of the port work)
// before the signal is sent.
TEST(ZeltraSimCli, CtrlCDuringThePortWorkIsActedOnAtTheStatusTable) {
  TempDir cwd;
  ASSERT_EQ(mkfifo(cwd.file("trace").c_str(), 0600), 0);
  ProcessOptions options;
  options.fifoPath = cwd.file("trace");
  std::string trace;
  options.onFifoData = [&](pid_t pid, std::string_view piece) {
    if (trace.empty())
      kill(pid, SIGINT);
    trace.append(piece);
  };
  ProcessResult broken = runProcess(kZeltraSim, {"--trace", "trace"}, cwd.path(), options);

  EXPECT_EQ(broken.exitCode, 255) << broken.err;
  EXPECT_EQ(broken.out, kBanner);
  EXPECT_EQ(broken.err, "");
  EXPECT_EQ(readFile(cwd.file("TALVIREN.CFG")), kDefaultPortList);
  // The port work ran to its end: the master mask was written back last.
  ASSERT_FALSE(trace.empty());
  EXPECT_NE(trace.rfind(" out 0021 <- B8\n"), std::string::npos);
  // And nothing came after it: the parallel and game ports are probed only
  // while their lines are printed.
  EXPECT_EQ(trace.find(" in  0201 "), std::string::npos);
}

// A full disk under the report: the writes fail, and the run still goes to
// its end and writes the port list.
TEST(ZeltraSimCli, AFailingStandardOutputDoesNotStopTheRun) {
  TempDir cwd;
  ProcessResult result = runProcess(kZeltraSim, {"--stats"}, cwd.path(), fullDiskOutput());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.err.find("virtual time: "), std::string::npos) << result.err;
  EXPECT_EQ(readFile(cwd.file("TALVIREN.CFG")), kDefaultPortList);
}

TEST(ZeltraSimCli, StatsReportTheRunOnStandardError) {
  TempDir cwd;
  ProcessResult result = zeltraSim({"--stats"}, cwd);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  for (const char* name : {"virtual time", "port accesses", "start-up", "wall time", "speed"}) {
    EXPECT_NE(result.err.find(std::string(name) + ": "), std::string::npos) << name;
  }
  EXPECT_GT(figure(result.err, "port accesses"), 0u);
  EXPECT_EQ(result.out, zeltraSim({}, cwd).out);
}

}  // namespace
}  // namespace zeltra::test
