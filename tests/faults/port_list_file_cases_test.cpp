// TALVIREN.CFG as a user or a broken disk may leave it, read and written
// through the real POSIX layer by whole runs on the typical simulated PC:
// missing, empty, with LF or CR line ends, with lines that are not
// addresses, unreadable, write-only, a directory, links, a FIFO, read-only,
// on a read-only or full file system. Every run prints the clean report, and no
// file but TALVIREN.CFG itself, where it may be rewritten, changes.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/posix/posix_port_list_file.h"
#include "whole_run.h"

namespace zeltra::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;
constexpr char kFileName[] = "TALVIREN.CFG";
const std::string kDefaultList = "03F8\r\n02F8\r\n03E8\r\n02E8\r\n";
const std::string kTypicalList = "3F8\r\n2F8\r\n";
// A list that would change the report if it were read: COM1 alone.
const std::string kForeignList = "3F8\r\n";
// A child run that hangs is stopped after this long.
constexpr unsigned kChildSeconds = 60;
constexpr int kSkipExit = 77;

// A directory of its own, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "zeltra-faults-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
      ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    path_ = pattern;
  }
  ~ScratchDir() {
    // Undo modes that would keep remove_all out.
    std::error_code ignored;
    for (auto& entry : fs::recursive_directory_iterator(path_, ignored)) {
      if (entry.is_directory(ignored) && !entry.is_symlink(ignored))
        chmod(entry.path().c_str(), 0700);
    }
    chmod(path_.c_str(), 0700);
    fs::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// A tiny tmpfs mounted over a directory while the object lives.
class TinyFileSystem {
 public:
  TinyFileSystem(const fs::path& at, const std::string& options) : at_(at) {
    mounted_ = mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
    if (!mounted_)
      error_ = std::strerror(errno);
  }
  ~TinyFileSystem() {
    if (mounted_)
      umount2(at_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }
  bool remountReadOnly() {
    return mount("tmpfs", at_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  fs::path at_;
  bool mounted_ = false;
  std::string error_;
};

void writeFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::string readFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Everything about one directory entry that a stray write or rename would
// change.
struct Entry {
  mode_t mode = 0;  // type and permission bits
  off_t size = 0;
  nlink_t links = 0;
  ino_t inode = 0;
  int64_t modifiedNs = 0;
  std::string content;  // a regular file's bytes, a link's target
  bool operator==(const Entry&) const = default;
};

using Tree = std::map<std::string, Entry>;

// How a failed comparison shows an entry.
void PrintTo(const Entry& e, std::ostream* os) {
  *os << "mode=" << std::oct << e.mode << std::dec << " size=" << e.size << " links=" << e.links
      << " inode=" << e.inode << " mtime=" << e.modifiedNs
      << " content=" << ::testing::PrintToString(e.content);
}

Tree snapshot(const fs::path& root) {
  Tree tree;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    const fs::path& path = it->path();
    struct stat status;
    if (lstat(path.c_str(), &status) != 0)
      continue;
    Entry e;
    e.mode = status.st_mode;
    e.size = status.st_size;
    e.links = status.st_nlink;
    e.inode = status.st_ino;
    e.modifiedNs = int64_t{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec;
    if (S_ISREG(status.st_mode))
      e.content = readFile(path);
    if (S_ISLNK(status.st_mode))
      e.content = fs::read_symlink(path, error).string();
    tree[fs::relative(path, root).string()] = e;
  }
  return tree;
}

struct ChildRun {
  int exitCode = -1;  // -1 when the child did not exit normally
  std::string report;
  bool skipped = false;
};

const sim::MachineDescription& typical() {
  static const sim::MachineDescription description = machineNamed("typical");
  return description;
}

// Runs the diagnostic on a fresh typical PC in a child process, with
// TALVIREN.CFG in `directory`. `unprivileged`: the child drops to nobody
// first when it runs as root, so that file permissions count.
ChildRun runInChild(const fs::path& directory, bool unprivileged) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return {};
  }
  // Loaded before the fork so the child parses nothing.
  const sim::MachineDescription& description = typical();
  pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    alarm(kChildSeconds);
    if (unprivileged && geteuid() == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(kNoGroup) != 0 || setuid(kNobody) != 0)
        _exit(kSkipExit);
    }
    posix::PosixPortListFile file(directory.c_str());
    const WholeRun run = runWhole(description, {.file = &file});
    const char* bytes = run.report.data();
    size_t left = run.report.size();
    while (left != 0) {
      ssize_t written = write(pipeFds[1], bytes, left);
      if (written <= 0)
        _exit(120);
      bytes += written;
      left -= static_cast<size_t>(written);
    }
    _exit(run.exitCode);
  }
  close(pipeFds[1]);
  ChildRun result;
  if (child < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    close(pipeFds[0]);
    return result;
  }
  char buffer[4096];
  ssize_t got;
  while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
    if (got > 0)
      result.report.append(buffer, static_cast<size_t>(got));
  }
  close(pipeFds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
    result.skipped = result.exitCode == kSkipExit;
  } else if (WIFSIGNALED(status)) {
    ADD_FAILURE() << "the run ended by signal " << WTERMSIG(status)
                  << (WTERMSIG(status) == SIGALRM ? " (it hung)" : "");
  }
  return result;
}

// The report of a run through the fakes with this TALVIREN.CFG, none when
// nullopt. The timings the report shows depend on the ports listed, so the
// list matters even where only COM1 and COM2 answer.
std::string cleanReport(const std::optional<std::string>& portList) {
  const WholeRun run = runWhole(typical(), {.portList = portList});
  EXPECT_EQ(run.exitCode, 0);
  return run.report;
}

// What TALVIREN.CFG is after the run.
enum class After {
  Unchanged,    // the whole directory as it was
  DefaultList,  // a regular file holding the four default lines
  EmptyOrNone,  // an empty regular file, or none: never part of the list
};

struct Workspace {
  const fs::path& dir;        // where the run looks for TALVIREN.CFG
  const fs::path& elsewhere;  // outside it: link targets
  std::string skipReason;     // set by a case that cannot be built here
};

struct FileCase {
  const char* name;
  std::function<void(Workspace&)> setUp;
  After after;
  bool unprivileged = false;
  const char* mountOptions = nullptr;  // a tiny tmpfs at the directory
  bool readOnlyMount = false;          // remounted read-only after setUp
  // The list the run must read from the file; nullopt for the defaults.
  std::optional<std::string> listRead = std::nullopt;
};

void PrintTo(const FileCase& c, std::ostream* os) {
  *os << c.name;
}

class PortListFileCase : public ::testing::TestWithParam<FileCase> {};

TEST_P(PortListFileCase, DefaultsOrOwnListAndTheCleanReport) {
  const FileCase& c = GetParam();
  ScratchDir scratch;
  fs::path dir = scratch / "work";
  fs::path elsewhere = scratch / "elsewhere";
  fs::create_directory(dir);
  fs::create_directory(elsewhere);
  std::optional<TinyFileSystem> tiny;
  if (c.mountOptions != nullptr) {
    tiny.emplace(dir, c.mountOptions);
    if (!tiny->mounted())
      GTEST_SKIP() << "cannot mount a tmpfs here (" << tiny->error()
                   << "): needs root with CAP_SYS_ADMIN";
  }
  Workspace space{dir, elsewhere, ""};
  c.setUp(space);
  if (!space.skipReason.empty())
    GTEST_SKIP() << space.skipReason;
  if (c.readOnlyMount && !tiny->remountReadOnly())
    GTEST_SKIP() << "cannot remount the tmpfs read-only: " << std::strerror(errno);
  if (c.unprivileged) {
    // The run as nobody must reach the directory; its own mode stays as set up.
    chmod(scratch.path().c_str(), 0755);
    chmod(elsewhere.c_str(), 0755);
  }

  const Tree dirBefore = snapshot(dir);
  const Tree elsewhereBefore = snapshot(elsewhere);
  const ChildRun run = runInChild(dir, c.unprivileged);
  if (run.skipped)
    GTEST_SKIP() << "cannot drop root privileges to nobody here";

  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.report, cleanReport(c.listRead)) << "the report is complete";
  EXPECT_EQ(snapshot(elsewhere), elsewhereBefore) << "a file outside the directory changed";

  Tree dirAfter = snapshot(dir);
  Tree othersBefore = dirBefore;
  othersBefore.erase(kFileName);
  Tree othersAfter = dirAfter;
  othersAfter.erase(kFileName);
  EXPECT_EQ(othersAfter, othersBefore) << "a file other than TALVIREN.CFG changed";

  const fs::path file = dir / kFileName;
  switch (c.after) {
    case After::Unchanged:
      EXPECT_EQ(dirAfter, dirBefore);
      break;
    case After::DefaultList:
      ASSERT_TRUE(dirAfter.count(kFileName));
      EXPECT_TRUE(S_ISREG(dirAfter[kFileName].mode));
      EXPECT_EQ(readFile(file), kDefaultList);
      break;
    case After::EmptyOrNone:
      if (dirAfter.count(kFileName)) {
        EXPECT_TRUE(S_ISREG(dirAfter[kFileName].mode));
        EXPECT_EQ(readFile(file), "") << "a list cut short is trusted by the next run";
      }
      break;
  }
}

void nothing(Workspace&) {}

void makeFile(const fs::path& path, const std::string& content, mode_t mode) {
  writeFile(path, content);
  chmod(path.c_str(), mode);
}

// Fills the tmpfs at `dir` until a write fails for want of room.
void fillBlocks(Workspace& space) {
  std::ofstream filler(space.dir / "filler", std::ios::binary);
  std::string block(1024, 'x');
  for (int k = 0;
       k < 1024 && filler.write(block.data(), static_cast<std::streamsize>(block.size())) &&
       filler.flush();
       ++k) {
  }
  filler.close();
  if (fs::file_size(space.dir / "filler") == 0)
    space.skipReason = "the tmpfs took no data at all";
}

// Uses up the tmpfs's inodes so that no name can be added.
void fillInodes(Workspace& space) {
  for (int k = 0; k < 64; ++k) {
    int fd = open((space.dir / ("entry" + std::to_string(k))).c_str(), O_CREAT | O_WRONLY, 0644);
    if (fd < 0) {
      if (errno != ENOSPC)
        space.skipReason = std::string("filling the directory: ") + std::strerror(errno);
      return;
    }
    close(fd);
  }
  space.skipReason = "the tmpfs kept taking new names";
}

const FileCase kCases[] = {
    {"Missing", nothing, After::DefaultList},
    {"Empty", [](Workspace& s) { makeFile(s.dir / kFileName, "", 0644); }, After::DefaultList},
    {"OwnList", [](Workspace& s) { makeFile(s.dir / kFileName, kTypicalList, 0644); },
     After::Unchanged, false, nullptr, false, kTypicalList},
    {"FirstLineZero", [](Workspace& s) { makeFile(s.dir / kFileName, "0\r\n3F8\r\n", 0644); },
     After::DefaultList},
    // Line ends of any system and blanks around the digits read as the same
    // list; lines that are not addresses are skipped, and a file of nothing
    // else is the user's and is kept.
    {"OwnListWithLfEnds", [](Workspace& s) { makeFile(s.dir / kFileName, "3F8\n2F8\n", 0644); },
     After::Unchanged, false, nullptr, false, kTypicalList},
    {"OwnListWithCrEnds", [](Workspace& s) { makeFile(s.dir / kFileName, "3F8\r2F8\r", 0644); },
     After::Unchanged, false, nullptr, false, kTypicalList},
    {"OwnListAmongSkippedLines",
     [](Workspace& s) { makeFile(s.dir / kFileName, "COM1\n 3F8\t\n0x2F8\n2F8  \n", 0644); },
     After::Unchanged, false, nullptr, false, kTypicalList},
    {"OnlySkippedLines",
     [](Workspace& s) { makeFile(s.dir / kFileName, "COM1\r\nCOM2\r\n", 0644); }, After::Unchanged},
    {"Unreadable", [](Workspace& s) { makeFile(s.dir / kFileName, kForeignList, 0000); },
     After::Unchanged, true},
    // Mode 0200, owned by the user the run is: it could be written, but a
    // file that cannot be opened for reading is never replaced.
    {"WriteOnlyForItsOwner",
     [](Workspace& s) {
       makeFile(s.dir / kFileName, kForeignList, 0200);
       if (geteuid() == 0 && chown((s.dir / kFileName).c_str(), kNobody, kNoGroup) != 0)
         s.skipReason = std::string("chown: ") + std::strerror(errno);
     },
     After::Unchanged, true},
    {"Directory",
     [](Workspace& s) {
       fs::create_directory(s.dir / kFileName);
       writeFile(s.dir / kFileName / "inside", kForeignList);
     },
     After::Unchanged},
    {"SymbolicLinkToAFileElsewhere",
     [](Workspace& s) {
       writeFile(s.elsewhere / "target", kForeignList);
       fs::create_symlink(s.elsewhere / "target", s.dir / kFileName);
     },
     After::Unchanged},
    {"SymbolicLinkToAnEmptyFileElsewhere",
     [](Workspace& s) {
       writeFile(s.elsewhere / "target", "");
       fs::create_symlink(s.elsewhere / "target", s.dir / kFileName);
     },
     After::Unchanged},
    {"DanglingSymbolicLink",
     [](Workspace& s) { fs::create_symlink(s.elsewhere / "absent", s.dir / kFileName); },
     After::Unchanged},
    {"HardLinkToAnEmptyFileElsewhere",
     [](Workspace& s) {
       writeFile(s.elsewhere / "shared", "");
       fs::create_hard_link(s.elsewhere / "shared", s.dir / kFileName);
     },
     After::Unchanged},
    {"Fifo",
     [](Workspace& s) {
       if (mkfifo((s.dir / kFileName).c_str(), 0644) != 0)
         s.skipReason = std::string("mkfifo: ") + std::strerror(errno);
     },
     After::Unchanged},
    {"ReadOnlyFileWithOwnList",
     [](Workspace& s) { makeFile(s.dir / kFileName, kTypicalList, 0444); }, After::Unchanged, true,
     nullptr, false, kTypicalList},
    {"ReadOnlyEmptyFile", [](Workspace& s) { makeFile(s.dir / kFileName, "", 0444); },
     After::Unchanged, true},
    {"ReadOnlyDirectory", [](Workspace& s) { chmod(s.dir.c_str(), 0555); }, After::Unchanged, true},
    {"ReadOnlyDirectoryWithEmptyFile",
     [](Workspace& s) {
       makeFile(s.dir / kFileName, "", 0444);
       chmod(s.dir.c_str(), 0555);
     },
     After::Unchanged, true},
    {"ReadOnlyFileSystem", nothing, After::Unchanged, false, "size=16k,mode=0755", true},
    {"ReadOnlyFileSystemWithEmptyFile", [](Workspace& s) { makeFile(s.dir / kFileName, "", 0644); },
     After::Unchanged, false, "size=16k,mode=0755", true},
    {"FullFileSystem", fillBlocks, After::EmptyOrNone, false, "size=16k,mode=0755"},
    {"FullFileSystemWithEmptyFile",
     [](Workspace& s) {
       makeFile(s.dir / kFileName, "", 0644);
       fillBlocks(s);
     },
     After::EmptyOrNone, false, "size=16k,mode=0755"},
    {"FullDirectory", fillInodes, After::Unchanged, false, "size=16k,nr_inodes=8,mode=0755"},
};

// A console break at every console and file operation of a run in turn,
// through the real POSIX layer, starting without TALVIREN.CFG, with an empty
// one and with a list of its own: the break leaves the file as it was found
// or holding the whole default list, and the next run gives the report of
// the list the file held, or of the four defaults.
TEST(PortListFileBreak, AtEveryOperationLeavesTheFileAsFoundOrWhole) {
  const std::optional<std::string> asFound[] = {std::nullopt, std::string(), kTypicalList};
  for (const std::optional<std::string>& content : asFound) {
    const std::optional<std::string> listRead =
        content && !content->empty() ? content : std::nullopt;
    const std::string nextReport = cleanReport(listRead);
    const WholeRun clean = runWhole(typical(), {.portList = content});
    const int polls = static_cast<int>(clean.polls.size());
    for (int k = 1; k <= polls; ++k) {
      SCOPED_TRACE(::testing::Message() << "break at operation " << k << " of " << polls
                                        << ", TALVIREN.CFG " << ::testing::PrintToString(content));
      ScratchDir scratch;
      const fs::path file = scratch / kFileName;
      if (content)
        writeFile(file, *content);
      {
        posix::PosixPortListFile portList(scratch.path().c_str());
        const WholeRun broken = runWhole(typical(), {.file = &portList, .breakAtPoll = k});
        EXPECT_EQ(broken.exitCode, 255);
      }
      std::optional<std::string> after;
      if (fs::exists(file))
        after = readFile(file);
      EXPECT_TRUE(after == content || after == kDefaultList)
          << "left " << ::testing::PrintToString(after);

      posix::PosixPortListFile portList(scratch.path().c_str());
      const WholeRun next = runWhole(typical(), {.file = &portList});
      EXPECT_EQ(next.exitCode, 0);
      EXPECT_EQ(next.report, nextReport);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Posix, PortListFileCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FileCase>& instance) {
                           return instance.param.name;
                         });

}  // namespace
}  // namespace zeltra::test
