#include "platform/linux/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace zeltra::linux_host {
namespace {

Request parse(std::vector<const char*> args) {
  args.insert(args.begin(), "zeltra");
  return parseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, OnlyNoArgumentsRunsTheDiagnostic) {
  EXPECT_EQ(parse({}), Request::Run);
  EXPECT_EQ(parse({"--help"}), Request::Help);
  EXPECT_EQ(parse({"--version"}), Request::Version);
  for (std::vector<const char*> misuse : std::vector<std::vector<const char*>>{
           {""}, {"-h"}, {"--HELP"}, {"--help=1"}, {"--help", "--version"}, {"3F8"}, {"-"}}) {
    EXPECT_EQ(parse(misuse), Request::Misused) << misuse[0];
  }
}

TEST(CommandLine, ArgvOfZeroEntriesRuns) {
  EXPECT_EQ(parseCommandLine(0, nullptr), Request::Run);
}

}  // namespace
}  // namespace zeltra::linux_host
