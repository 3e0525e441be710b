#include "platform/posix/posix_port_list_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fake_host.h"
#include "portlist/port_list.h"
#include "temp_dir.h"

namespace zeltra::posix {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

const std::string kDefaultFile = "03F8\r\n02F8\r\n03E8\r\n02E8\r\n";

std::string readAll(PortListFile& file, uint16_t chunk) {
  std::string content;
  uint8_t buffer[256];
  int16_t got;
  while ((got = file.read(buffer, chunk)) > 0)
    content.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(got));
  EXPECT_EQ(got, 0);
  return content;
}

bool writeAll(PortListFile& file, const std::string& content) {
  return file.write(reinterpret_cast<const uint8_t*>(content.data()),
                    static_cast<uint16_t>(content.size()));
}

// Runs the port-list step against the real file in `dir`.
std::vector<uint16_t> loadFrom(const TempDir& dir) {
  PosixPortListFile file(dir.path().c_str());
  test::FakeConsole console;
  test::FakeRunControl control;
  ReportWriter out(console, control);
  PortTable table = {};
  loadPortList(table, file, out);
  std::vector<uint16_t> bases;
  for (PortIndex n = 1; n <= table.count; ++n)
    bases.push_back(table.ports[n].base);
  return bases;
}

const std::vector<uint16_t> kDefaults = {0x3F8, 0x2F8, 0x3E8, 0x2E8};

TEST(PosixPortListFile, ReadsAnExistingFile) {
  TempDir dir;
  writeFile(dir / kPortListFileName, "3F8\r\n2F8\r\n");
  PosixPortListFile file(dir.path().c_str());
  ASSERT_EQ(file.openForReading(), PortListOpen::Opened);
  EXPECT_EQ(file.openForReading(), PortListOpen::Failed);  // one file open at a time
  EXPECT_EQ(readAll(file, 3), "3F8\r\n2F8\r\n");
  EXPECT_TRUE(file.close());
  EXPECT_FALSE(file.close());
  EXPECT_EQ(file.read(nullptr, 1), -1);
}

// The file is read from the system in large blocks: requests of any size
// get exactly the file's bytes across the blocks' edges, and a file opened
// again is read from its start.
TEST(PosixPortListFile, ReadsALongFileExactlyWhateverTheRequestSize) {
  TempDir dir;
  std::string content;
  for (size_t k = 0; content.size() < 200'000; ++k)
    content += std::to_string(k * 7919) + (k % 3 == 0 ? "\r\n" : "");
  writeFile(dir / kPortListFileName, content);
  PosixPortListFile file(dir.path().c_str());
  for (uint16_t chunk : {uint16_t{1}, uint16_t{128}, uint16_t{255}}) {
    ASSERT_EQ(file.openForReading(), PortListOpen::Opened);
    EXPECT_EQ(readAll(file, chunk), content) << "in requests of " << chunk;
    EXPECT_TRUE(file.close());
  }
}

TEST(PosixPortListFile, CreatesAMissingFileWithMode0644) {
  TempDir dir;
  mode_t oldMask = umask(022);
  {
    PosixPortListFile file(dir.path().c_str());
    EXPECT_EQ(file.openForReading(), PortListOpen::Missing);
    ASSERT_TRUE(file.create());
    EXPECT_TRUE(writeAll(file, kDefaultFile));
    EXPECT_TRUE(file.close());
  }
  umask(oldMask);
  EXPECT_EQ(readFile(dir / kPortListFileName), kDefaultFile);
  struct stat status;
  ASSERT_EQ(stat((dir / kPortListFileName).c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);
}

TEST(PosixPortListFile, CreateTruncatesTheExistingRegularFile) {
  TempDir dir;
  writeFile(dir / kPortListFileName, std::string(1000, '0'));
  PosixPortListFile file(dir.path().c_str());
  ASSERT_TRUE(file.create());
  EXPECT_TRUE(writeAll(file, "03F8\r\n"));
  EXPECT_TRUE(file.close());
  EXPECT_EQ(readFile(dir / kPortListFileName), "03F8\r\n");
}

TEST(PosixPortListFile, WorksInTheCurrentDirectoryAndThroughADirectoryDescriptor) {
  TempDir dir;
  int directory = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  {
    PosixPortListFile file(directory);
    ASSERT_TRUE(file.create());
    EXPECT_TRUE(writeAll(file, "2F8\r\n"));
    EXPECT_TRUE(file.close());
  }
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  {
    PosixPortListFile file;
    ASSERT_EQ(file.openForReading(), PortListOpen::Opened);
    EXPECT_EQ(readAll(file, 100), "2F8\r\n");
    EXPECT_TRUE(file.close());
  }
  fs::current_path(before);
  close(directory);
}

TEST(PosixPortListFile, MissingDirectoryFailsEveryOperation) {
  PosixPortListFile file("/nonexistent/zeltra/directory");
  EXPECT_EQ(file.openForReading(), PortListOpen::Failed);
  EXPECT_FALSE(file.create());
  EXPECT_FALSE(file.close());
}

// A name planted to make the program, running as root, write elsewhere.
struct PlantedCase {
  const char* name;
  void (*plant)(const TempDir& dir, const fs::path& victim);
};

class PlantedName : public testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedName, IsAFileErrorAndNothingElseIsWritten) {
  TempDir dir;
  TempDir elsewhere;
  const fs::path victim = elsewhere / "victim";
  writeFile(victim, "precious\r\n");
  GetParam().plant(dir, victim);
  const fs::path planted = dir / kPortListFileName;
  const auto plantedType = fs::symlink_status(planted).type();

  {
    PosixPortListFile file(dir.path().c_str());
    EXPECT_EQ(file.openForReading(), PortListOpen::Failed);
    EXPECT_FALSE(file.create());
  }
  // The whole step goes on with the defaults and leaves everything alone.
  EXPECT_EQ(loadFrom(dir), kDefaults);
  EXPECT_EQ(readFile(victim), "precious\r\n");
  EXPECT_EQ(fs::symlink_status(planted).type(), plantedType);
  EXPECT_FALSE(fs::exists(elsewhere / "created"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlantedName,
    testing::Values(PlantedCase{"SymbolicLinkToAFile",
                                [](const TempDir& dir, const fs::path& victim) {
                                  fs::create_symlink(victim, dir / kPortListFileName);
                                }},
                    PlantedCase{"DanglingSymbolicLink",
                                [](const TempDir& dir, const fs::path& victim) {
                                  fs::create_symlink(victim.parent_path() / "created",
                                                     dir / kPortListFileName);
                                }},
                    PlantedCase{"SymbolicLinkToADirectory",
                                [](const TempDir& dir, const fs::path& victim) {
                                  fs::create_directory_symlink(victim.parent_path(),
                                                               dir / kPortListFileName);
                                }},
                    PlantedCase{"Directory",
                                [](const TempDir& dir, const fs::path&) {
                                  fs::create_directory(dir / kPortListFileName);
                                }},
                    PlantedCase{"Fifo",
                                [](const TempDir& dir, const fs::path&) {
                                  ASSERT_EQ(mkfifo((dir / kPortListFileName).c_str(), 0644), 0);
                                }}),
    [](const testing::TestParamInfo<PlantedCase>& instance) {
      return std::string(instance.param.name);
    });

TEST(PosixPortListFile, DeviceNodeIsAFileError) {
  TempDir dir;
  const fs::path planted = dir / kPortListFileName;
  // The null device's numbers; making a node needs privileges.
  if (mknod(planted.c_str(), S_IFCHR | 0644, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "cannot make a device node here";
  }
  PosixPortListFile file(dir.path().c_str());
  EXPECT_EQ(file.openForReading(), PortListOpen::Failed);
  EXPECT_FALSE(file.create());
  EXPECT_EQ(loadFrom(dir), kDefaults);
  EXPECT_TRUE(fs::is_character_file(planted));
}

constexpr uid_t kNobody = 65534;

// Runs `step` with the effective user nobody, so that file modes count for a
// test run as root; false when the user cannot be switched.
bool asNobody(const std::function<void()>& step) {
  if (geteuid() != 0 || seteuid(kNobody) != 0)
    return false;
  step();
  return seteuid(0) == 0;
}

// Runs `step` with every descriptor up to a low limit taken, so that any
// open fails with EMFILE; the limit and the descriptors are put back after.
void withNoDescriptorLeft(const std::function<void()>& step) {
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  struct rlimit low = saved;
  low.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> taken;
  for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
    taken.push_back(fd);
  EXPECT_EQ(errno, EMFILE);
  step();
  for (int fd : taken)
    close(fd);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
}

// A file that is there but cannot be opened holds a list the user wrote:
// opening it is a failure, not a missing file, and the whole step uses the
// defaults and leaves it as it is, even where it could be written.
TEST(PosixPortListFile, AWriteOnlyFileIsAFailureAndIsLeftAlone) {
  // Mode 0200, as its owner: it can be written but not read (EACCES).
  TempDir dir;
  chmod(dir.path().c_str(), 0755);
  const fs::path path = dir / kPortListFileName;
  writeFile(path, "2F8\r\n");
  ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
  chmod(path.c_str(), 0200);
  PortListOpen opened = PortListOpen::Opened;
  std::vector<uint16_t> bases;
  if (!asNobody([&] {
        PosixPortListFile file(dir.path().c_str());
        opened = file.openForReading();
        bases = loadFrom(dir);
      })) {
    GTEST_SKIP() << "cannot run as nobody here";
  }
  EXPECT_EQ(opened, PortListOpen::Failed);
  EXPECT_EQ(bases, kDefaults);
  chmod(path.c_str(), 0644);
  EXPECT_EQ(readFile(path), "2F8\r\n");
}

TEST(PosixPortListFile, NoDescriptorLeftIsAFailureAndTheFileIsLeftAlone) {
  TempDir dir;
  writeFile(dir / kPortListFileName, "2F8\r\n");
  PosixPortListFile file(dir.path().c_str());
  PortListOpen opened = PortListOpen::Opened;
  std::vector<uint16_t> bases;
  withNoDescriptorLeft([&] {
    opened = file.openForReading();
    bases = loadFrom(dir);
  });
  EXPECT_EQ(opened, PortListOpen::Failed);
  EXPECT_EQ(bases, kDefaults);
  EXPECT_EQ(readFile(dir / kPortListFileName), "2F8\r\n");
}

TEST(PosixPortListFile, HardLinkedFileIsReadButNeverTruncated) {
  TempDir dir;
  TempDir elsewhere;
  writeFile(elsewhere / "list", "3F8\r\n");
  fs::create_hard_link(elsewhere / "list", dir / kPortListFileName);
  EXPECT_EQ(loadFrom(dir), std::vector<uint16_t>{0x3F8});

  // A linked file that yields no address is not replaced by the defaults.
  writeFile(elsewhere / "list", "0\r\n");
  {
    PosixPortListFile file(dir.path().c_str());
    EXPECT_FALSE(file.create());
  }
  EXPECT_EQ(loadFrom(dir), kDefaults);
  EXPECT_EQ(readFile(elsewhere / "list"), "0\r\n");
}

TEST(PosixPortListFile, PortListStepWritesTheDefaultsToARealFile) {
  TempDir dir;
  EXPECT_EQ(loadFrom(dir), kDefaults);
  EXPECT_EQ(readFile(dir / kPortListFileName), kDefaultFile);
  writeFile(dir / kPortListFileName, "2f8\r\n3e8\r\n");
  EXPECT_EQ(loadFrom(dir), (std::vector<uint16_t>{0x2F8, 0x3E8}));
  EXPECT_EQ(readFile(dir / kPortListFileName), "2f8\r\n3e8\r\n");
}

}  // namespace
}  // namespace zeltra::posix
