// One run at a time: a second run is refused with the first one's pid, and
// a run that is killed never keeps the next one out. The lock lies in a
// folder of the test's own; its holder is found in this machine's
// /proc/locks.
#include "platform/linux/run_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "temp_dir.h"

namespace zeltra::linux_host {
namespace {

using test::TempDir;

TEST(RunLock, FindsTheHolderInProcLocks) {
  const dev_t device = makedev(0, 0x1a);
  const char* const locks =
      "1: POSIX  ADVISORY  WRITE 900 00:1a:4242 0 EOF\n"
      "2: OFDLCK ADVISORY  WRITE -1 00:1a:4242 0 EOF\n"
      "3: FLOCK  ADVISORY  WRITE 1234 00:1b:4242 0 EOF\n"
      "4: FLOCK  ADVISORY  WRITE 1235 00:1a:4243 0 EOF\n"
      "5: FLOCK  ADVISORY  WRITE 4321 00:1a:4242 0 EOF\n"
      "5: -> FLOCK  ADVISORY  WRITE 777 00:1a:4242 0 EOF\n";
  struct Case {
    const char* what;
    std::string text;
    dev_t device;
    ino_t inode;
    pid_t holder;
  };
  const Case cases[] = {
      {"the flock of that file, among others", locks, device, 4242, 4321},
      {"only a waiter", "5: -> FLOCK  ADVISORY  WRITE 777 00:1a:4242 0 EOF\n", device, 4242, 0},
      {"device numbers in hex", "1: FLOCK  ADVISORY  WRITE 55 fd:1f:9 0 EOF\n", makedev(0xfd, 0x1f),
       9, 55},
      {"the holder not visible here", "1: FLOCK  ADVISORY  WRITE 0 00:1a:4242 0 EOF\n", device,
       4242, 0},
      {"no locks at all", "", device, 4242, 0},
      {"a line cut short", "1: FLOCK  ADVISORY  WRITE 55\n", device, 4242, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(flockHolder(c.text, c.device, c.inode), c.holder) << c.what;
}

class RunLockTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string problem;
    directory_ = StateDirectory::open(temp_ / "zeltra", problem);
    ASSERT_TRUE(directory_) << problem;
  }

  TempDir temp_;
  std::optional<StateDirectory> directory_;
  SystemFiles proc_{"/"};
};

TEST_F(RunLockTest, ASecondRunIsRefusedWithTheFirstOnesPid) {
  RunLock first(*directory_, proc_);
  ASSERT_EQ(first.outcome(), RunLock::Outcome::Taken) << first.refusal();
  EXPECT_EQ(first.refusal(), "");
  struct stat status;
  ASSERT_EQ(stat((temp_ / "zeltra" / "lock").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  {
    // A lock on another open file description conflicts, even in this process.
    RunLock second(*directory_, proc_);
    EXPECT_EQ(second.outcome(), RunLock::Outcome::HeldByOther);
    EXPECT_EQ(second.refusal(), "zeltra: another run of zeltra (pid " + std::to_string(getpid()) +
                                    ") is testing the ports; wait for it to end, then run this "
                                    "one again.\n");
  }
  // Without /proc the holder cannot be named, but the lock still holds.
  RunLock blind(*directory_, SystemFiles(temp_.path().string()));
  EXPECT_EQ(blind.outcome(), RunLock::Outcome::HeldByOther);
  EXPECT_EQ(blind.refusal(), "zeltra: another run of zeltra is testing the ports (it holds " +
                                 (temp_ / "zeltra" / "lock").string() +
                                 "); wait for it to end, then run this one again.\n");
}

TEST_F(RunLockTest, IsFreeOnceItsHolderEnds) {
  { RunLock first(*directory_, proc_); }
  RunLock next(*directory_, proc_);
  EXPECT_EQ(next.outcome(), RunLock::Outcome::Taken) << next.refusal();
}

// The holder is a process of its own that is killed: the kernel drops its
// lock. Each step waits on the other process, never on time.
TEST_F(RunLockTest, AKilledRunNeverKeepsTheNextOneOut) {
  int locked[2];
  int parentGone[2];
  ASSERT_EQ(pipe(locked), 0);
  ASSERT_EQ(pipe(parentGone), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(parentGone[1]);
    RunLock held(*directory_, proc_);
    char told = held.outcome() == RunLock::Outcome::Taken ? 'y' : 'n';
    if (write(locked[1], &told, 1) != 1)
      _exit(1);
    // Held until the parent kills it. Should the parent fail first, its
    // end of the pipe closes as it ends, and so does this process.
    char nothing;
    while (read(parentGone[0], &nothing, 1) < 0) {
    }
    _exit(0);
  }
  close(parentGone[0]);
  close(locked[1]);
  char told = 0;
  ASSERT_EQ(read(locked[0], &told, 1), 1);
  close(locked[0]);
  EXPECT_EQ(told, 'y');
  {
    RunLock refused(*directory_, proc_);
    EXPECT_EQ(refused.outcome(), RunLock::Outcome::HeldByOther);
    EXPECT_NE(refused.refusal().find("(pid " + std::to_string(child) + ")"), std::string::npos)
        << refused.refusal();
  }
  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(parentGone[1]);
  ASSERT_TRUE(WIFSIGNALED(status));
  RunLock next(*directory_, proc_);
  EXPECT_EQ(next.outcome(), RunLock::Outcome::Taken) << next.refusal();
}

TEST_F(RunLockTest, TrustsNoLockFilePlantedThere) {
  std::filesystem::create_symlink("/etc/passwd", temp_ / "zeltra" / "lock");
  RunLock planted(*directory_, proc_);
  EXPECT_EQ(planted.outcome(), RunLock::Outcome::Failed);
  const std::string advice = geteuid() == 0
                                 ? "zeltra needs /run/zeltra as a folder that only root may change"
                                 : "only root can take it: run zeltra as root (sudo zeltra)";
  EXPECT_EQ(planted.refusal(),
            "zeltra: cannot take the lock that keeps a second run away from the ports: " +
                (temp_ / "zeltra" / "lock").string() + " is a symbolic link; " + advice +
                ". Nothing was touched.\n");
}

}  // namespace
}  // namespace zeltra::linux_host
