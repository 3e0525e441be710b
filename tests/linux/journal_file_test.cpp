// The state folder and the journal file, on a folder of the test's own: the
// folder is made private, nothing planted there is trusted, and the journal
// on disk is always a whole one.
#include "platform/linux/journal_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "platform/linux/state_directory.h"
#include "temp_dir.h"

namespace zeltra::linux_host {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

PortJournal oneJournal() {
  PortJournal journal;
  journal.ports.push_back({0x3F8, 0x03, 0x0B, 0x08, 0x0060, true, true});
  return journal;
}

mode_t modeOf(const std::filesystem::path& path) {
  struct stat status;
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

TEST(StateDirectory, IsMadePrivateAndKept) {
  TempDir temp;
  std::string problem;
  std::optional<StateDirectory> made = StateDirectory::open(temp / "zeltra", problem);
  ASSERT_TRUE(made) << problem;
  EXPECT_EQ(modeOf(temp / "zeltra"), 0700u);
  // Open again, as the next run does.
  EXPECT_TRUE(StateDirectory::open(temp / "zeltra", problem)) << problem;
}

TEST(StateDirectory, TrustsNothingPlantedInItsPlace) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> plant;
    std::string problem;  // after the folder's path
  };
  const Case cases[] = {
      {"a link to a folder",
       [](const std::filesystem::path& at) {
         std::filesystem::create_directory(at.string() + ".real");
         std::filesystem::create_directory_symlink(at.string() + ".real", at);
       },
       " is not a folder"},
      {"a file", [](const std::filesystem::path& at) { writeFile(at, ""); }, " is not a folder"},
      {"a folder others may write to",
       [](const std::filesystem::path& at) {
         std::filesystem::create_directory(at);
         chmod(at.c_str(), 0777);
       },
       " may be written by others than its owner"},
      {"a folder a group may write to",
       [](const std::filesystem::path& at) {
         std::filesystem::create_directory(at);
         chmod(at.c_str(), 0770);
       },
       " may be written by others than its owner"},
      {"no parent folder", [](const std::filesystem::path&) {}, ""},
  };
  for (const Case& c : cases) {
    TempDir temp;
    std::filesystem::path at = c.problem.empty() ? temp / "none" / "zeltra" : temp / "zeltra";
    c.plant(at);
    std::string problem;
    EXPECT_FALSE(StateDirectory::open(at, problem)) << c.what;
    if (c.problem.empty())
      EXPECT_EQ(problem, at.string() + ": No such file or directory") << c.what;
    else
      EXPECT_EQ(problem, at.string() + c.problem) << c.what;
  }
}

TEST(StateDirectory, RefusesAFolderOfAnotherUser) {
  if (geteuid() != 0)
    GTEST_SKIP() << "only root can give a folder to another user";
  TempDir temp;
  std::filesystem::create_directory(temp / "zeltra");
  ASSERT_EQ(chown((temp / "zeltra").c_str(), 65534, 65534), 0);
  std::string problem;
  EXPECT_FALSE(StateDirectory::open(temp / "zeltra", problem));
  EXPECT_EQ(problem, (temp / "zeltra").string() + " belongs to user 65534, not to this one");
}

class JournalFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string problem;
    directory_ = StateDirectory::open(temp_ / "zeltra", problem);
    ASSERT_TRUE(directory_) << problem;
  }
  std::filesystem::path at(const char* name) const { return temp_ / "zeltra" / name; }
  JournalFile file() const { return JournalFile(*directory_); }

  TempDir temp_;
  std::optional<StateDirectory> directory_;
};

TEST_F(JournalFileTest, NoneUntilWrittenAndNoneOnceRemoved) {
  EXPECT_EQ(file().read().kind, FoundJournal::Kind::None);
  std::string problem;
  ASSERT_TRUE(file().write(oneJournal(), problem)) << problem;
  EXPECT_EQ(modeOf(at("journal")), 0600u);
  EXPECT_FALSE(std::filesystem::exists(at("journal.new")));
  FoundJournal found = file().read();
  ASSERT_EQ(found.kind, FoundJournal::Kind::Journal) << found.problem;
  EXPECT_EQ(found.journal, oneJournal());

  ASSERT_TRUE(file().remove(problem)) << problem;
  EXPECT_EQ(file().read().kind, FoundJournal::Kind::None);
  // Removing what is not there is no failure.
  EXPECT_TRUE(file().remove(problem)) << problem;
}

TEST_F(JournalFileTest, AWriteReplacesTheJournalWhole) {
  std::string problem;
  ASSERT_TRUE(file().write(oneJournal(), problem)) << problem;
  // What a kill while the next journal was written leaves behind.
  writeFile(at("journal.new"), "ZLT");
  EXPECT_EQ(file().read().journal, oneJournal());

  PortJournal next = oneJournal();
  next.masksMayHoldProbes = false;
  ASSERT_TRUE(file().write(next, problem)) << problem;
  EXPECT_EQ(file().read().journal, next);
  EXPECT_EQ(readFile(at("journal")).size(), 23u);
}

TEST_F(JournalFileTest, AFailedWriteLeavesTheJournalBefore) {
  std::string problem;
  ASSERT_TRUE(file().write(oneJournal(), problem)) << problem;
  std::filesystem::create_directory(at("journal.new"));
  PortJournal next = oneJournal();
  next.masksMayHoldProbes = false;
  EXPECT_FALSE(file().write(next, problem));
  EXPECT_EQ(problem, at("journal.new").string() + ": Is a directory");
  EXPECT_EQ(file().read().journal, oneJournal());
}

TEST_F(JournalFileTest, TrustsNoFileThatIsNotAJournalOfItsOwn) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> plant;
    std::string problem;  // after the journal's path
  };
  const Case cases[] = {
      {"a link to a journal",
       [](const std::filesystem::path& journal) {
         std::vector<uint8_t> bytes = encodeJournal(oneJournal());
         writeFile(journal.string() + ".real", std::string(bytes.begin(), bytes.end()));
         std::filesystem::create_symlink(journal.string() + ".real", journal);
       },
       " is a symbolic link"},
      {"a folder", [](const std::filesystem::path& j) { std::filesystem::create_directory(j); },
       " is not a regular file"},
      {"a FIFO", [](const std::filesystem::path& j) { mkfifo(j.c_str(), 0600); },
       " is not a regular file"},
      {"a file others may write",
       [](const std::filesystem::path& journal) {
         writeFile(journal, "");
         chmod(journal.c_str(), 0666);
       },
       " may be written by others than its owner"},
      {"text", [](const std::filesystem::path& j) { writeFile(j, "3F8 03 0B\n"); },
       " cannot be trusted: it is not a journal of zeltra"},
      {"an empty file", [](const std::filesystem::path& j) { writeFile(j, ""); },
       " cannot be trusted: it is not a journal of zeltra"},
      {"a journal cut short",
       [](const std::filesystem::path& journal) {
         std::vector<uint8_t> bytes = encodeJournal(oneJournal());
         writeFile(journal, std::string(bytes.begin(), bytes.end() - 1));
       },
       " cannot be trusted: it is cut short"},
      {"a long file",
       [](const std::filesystem::path& j) { writeFile(j, std::string(1 << 20, 'Z')); },
       " is longer than any journal of zeltra"},
      {"one byte longer than any journal",
       [](const std::filesystem::path& j) { writeFile(j, std::string(kMaxJournalBytes + 1, 0)); },
       " is longer than any journal of zeltra"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(at("journal"));
    c.plant(at("journal"));
    FoundJournal found = file().read();
    EXPECT_EQ(found.kind, FoundJournal::Kind::Unusable) << c.what;
    EXPECT_EQ(found.problem, at("journal").string() + c.problem) << c.what;
  }
}

TEST_F(JournalFileTest, RefusesAJournalOfAnotherUser) {
  if (geteuid() != 0)
    GTEST_SKIP() << "only root can give a file to another user";
  std::string problem;
  ASSERT_TRUE(file().write(oneJournal(), problem)) << problem;
  ASSERT_EQ(chown(at("journal").c_str(), 65534, 65534), 0);
  FoundJournal found = file().read();
  EXPECT_EQ(found.kind, FoundJournal::Kind::Unusable);
  EXPECT_EQ(found.problem, at("journal").string() + " belongs to user 65534, not to this one");
}

}  // namespace
}  // namespace zeltra::linux_host
