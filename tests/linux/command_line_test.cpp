#include "platform/linux/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace zeltra::linux_host {
namespace {

using posix::ReportEncoding;

CommandLine parse(std::vector<const char*> args) {
  args.insert(args.begin(), "zeltra");
  return parseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, RunsWithItsOptionsInAnyOrder) {
  struct Case {
    std::vector<const char*> args;
    bool force;
    std::optional<ReportEncoding> encoding;
  };
  const Case cases[] = {
      {{}, false, std::nullopt},
      {{"--force"}, true, std::nullopt},
      {{"--encoding", "utf8"}, false, ReportEncoding::Utf8},
      {{"--encoding=CP866"}, false, ReportEncoding::Cp866},
      {{"--encoding", "UTF-8", "--force"}, true, ReportEncoding::Utf8},
      {{"--force", "--encoding=cp866"}, true, ReportEncoding::Cp866},
      {{"--force", "--"}, true, std::nullopt},
  };
  for (const Case& c : cases) {
    CommandLine line = parse(c.args);
    EXPECT_EQ(line.action, Action::Run) << line.problem;
    EXPECT_EQ(line.force, c.force);
    EXPECT_EQ(line.encoding, c.encoding);
  }
  EXPECT_EQ(parseCommandLine(0, nullptr).action, Action::Run);
}

TEST(CommandLine, HelpAndVersionStandAlone) {
  EXPECT_EQ(parse({"--help"}).action, Action::Help);
  EXPECT_EQ(parse({"--version"}).action, Action::Version);
}

TEST(CommandLine, EverythingElseIsMisuseWithAReason) {
  struct Case {
    std::vector<const char*> args;
    const char* problemPart;
  };
  const Case cases[] = {
      {{""}, "unexpected argument ''"},
      {{"3F8"}, "TALVIREN.CFG"},
      {{"-"}, "unexpected argument '-'"},
      {{"--", "--force"}, "unexpected argument '--force'"},
      {{"-h"}, "unknown option '-h'"},
      {{"--HELP"}, "unknown option '--HELP'"},
      {{"--help=1"}, "unknown option '--help=1'"},
      {{"--forced"}, "unknown option '--forced'"},
      {{"--encodings=utf8"}, "unknown option"},
      {{"--help", "--version"}, "--help stands alone"},
      {{"--force", "--version"}, "--version stands alone"},
      {{"--force", "--force"}, "twice"},
      {{"--encoding", "utf8", "--encoding=cp866"}, "twice"},
      {{"--encoding"}, "needs a value"},
      {{"--encoding", "latin1"}, "not 'latin1'"},
      {{"--encoding="}, "not ''"},
  };
  for (const Case& c : cases) {
    CommandLine line = parse(c.args);
    EXPECT_EQ(line.action, Action::Misused) << c.args[0];
    EXPECT_NE(line.problem.find(c.problemPart), std::string::npos)
        << c.args[0] << ": " << line.problem;
  }
}

TEST(CommandLine, HelpNamesEveryOptionAndExitCode) {
  std::string help = helpText();
  for (const char* part : {"--encoding", "--force", "--help", "--version", "TALVIREN.CFG", "\n  0 ",
                           "\n  1 ", "\n  2 ", "\n  255 ", "zeltra(8)"}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
}

}  // namespace
}  // namespace zeltra::linux_host
