// TALVIREN.CFG on the boot medium: read along its chain, and "created" only
// by a safe rewrite in place.
#include "platform/bios/bios_port_list_file.h"

#include <gtest/gtest.h>

#include "disk_image.h"

namespace zeltra::bios {
namespace {

using test::DiskImage;

const std::string kDefaults = "03F8\r\n02F8\r\n03E8\r\n02E8\r\n";

std::string readAll(BiosPortListFile& file, uint16_t chunk) {
  std::string contents;
  uint8_t buffer[600];
  for (int16_t got; (got = file.read(buffer, chunk)) > 0;)
    contents.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(got));
  return contents;
}

std::string pattern(size_t size) {
  std::string text;
  for (size_t k = 0; k < size; ++k)
    text += static_cast<char>('A' + k % 23);
  return text;
}

TEST(BiosPortListFile, ReadsTheWholeFileInAnyChunks) {
  for (size_t size : {0u, 1u, 511u, 512u, 513u, 5000u}) {
    for (uint16_t chunk : {uint16_t{1}, uint16_t{128}, uint16_t{600}}) {
      DiskImage disk = DiskImage::make({{"TALVIREN.CFG", pattern(size)}});
      Fat12Volume volume(disk);
      BiosPortListFile file(volume);
      ASSERT_EQ(file.openForReading(), PortListOpen::Opened);
      EXPECT_EQ(readAll(file, chunk), pattern(size)) << size << " bytes in chunks of " << chunk;
      EXPECT_TRUE(file.close());
    }
  }
}

TEST(BiosPortListFile, ReadsAFragmentedFile) {
  DiskImage disk =
      DiskImage::make({{"A.BIN", "a"}, {"B.BIN", std::string(1024, 'b')}, {"C.BIN", "c"}});
  disk.mtools("mdel -i %IMAGE% ::B.BIN");
  disk.add({"TALVIREN.CFG", pattern(3000)});
  Fat12Volume volume(disk);
  BiosPortListFile file(volume);
  ASSERT_EQ(file.openForReading(), PortListOpen::Opened);
  EXPECT_EQ(readAll(file, 128), pattern(3000));
}

TEST(BiosPortListFile, AChainShorterThanTheSizeIsAReadError) {
  DiskImage disk = DiskImage::make({{"TALVIREN.CFG", pattern(1500)}});
  // The directory says 1500 bytes; make the chain end after one cluster.
  Fat12Volume probe(disk);
  DirectoryEntry entry;
  ASSERT_TRUE(probe.findFile("TALVIRENCFG", entry));
  uint8_t* at = disk.bytes.data() + kSectorSize + entry.firstCluster + entry.firstCluster / 2;
  if (entry.firstCluster & 1) {
    at[0] |= 0xF0;
    at[1] = 0xFF;
  } else {
    at[0] = 0xFF;
    at[1] |= 0x0F;
  }
  Fat12Volume volume(disk);
  BiosPortListFile file(volume);
  ASSERT_EQ(file.openForReading(), PortListOpen::Opened);
  uint8_t buffer[600];
  EXPECT_EQ(file.read(buffer, 512), 512);
  EXPECT_EQ(file.read(buffer, 128), -1);
}

// Only a root directory read to its end without the file makes it missing,
// the one case in which the port-list step may write the default list; a
// medium it cannot make out or read holds a list it must not overwrite.
TEST(BiosPortListFile, NoFileIsMissingAndAnUnreadableMediumIsAFailure) {
  DiskImage noFile = DiskImage::make({{"OTHER.TXT", "x"}});
  DiskImage blank = DiskImage::make({{"TALVIREN.CFG", "3F8\r\n"}});
  std::fill(blank.bytes.begin(), blank.bytes.begin() + kSectorSize, 0);
  DiskImage badBootSector = DiskImage::make({{"TALVIREN.CFG", "3F8\r\n"}});
  badBootSector.unreadable.insert(0);
  DiskImage badDirectory = DiskImage::make({{"TALVIREN.CFG", "3F8\r\n"}});
  // mkfs.fat's 1.44 MB layout: one reserved sector and two FATs of nine.
  badDirectory.unreadable.insert(19);
  const struct {
    const char* what;
    DiskImage* disk;
    PortListOpen opened;
  } cases[] = {
      {"no such file", &noFile, PortListOpen::Missing},
      {"no file system", &blank, PortListOpen::Failed},
      {"an unreadable boot sector", &badBootSector, PortListOpen::Failed},
      {"an unreadable root directory", &badDirectory, PortListOpen::Failed},
  };
  for (const auto& c : cases) {
    Fat12Volume volume(*c.disk);
    BiosPortListFile file(volume);
    EXPECT_EQ(file.openForReading(), c.opened) << c.what;
    EXPECT_FALSE(file.create()) << c.what;
    uint8_t byte;
    EXPECT_EQ(file.read(&byte, 1), -1) << c.what;
    EXPECT_FALSE(file.close()) << c.what;
    EXPECT_TRUE(c.disk->written.empty()) << c.what;
  }
}

TEST(BiosPortListFile, ACreateRewritesInPlaceOnlyWhenTheFileKeepsItsClusters) {
  const struct {
    const char* what;
    std::string before;  // "<none>": no file
    const char* attribute;
    bool writeProtected;
    bool closes;
  } cases[] = {
      {"a one-cluster file", "\r\n3F8\r\n", nullptr, false, true},
      {"a full cluster", std::string(512, '0'), nullptr, false, true},
      {"an empty file has no cluster to write", "", nullptr, false, false},
      {"two clusters would leave one lost", std::string(600, '0'), nullptr, false, false},
      {"a read-only file", "0\r\n", "+r", false, false},
      {"a write-protected disk", "0\r\n", nullptr, true, false},
  };
  for (const auto& c : cases) {
    DiskImage disk = DiskImage::make({{"TALVIREN.CFG", c.before}, {"ZELTRA.TXT", "keep"}});
    if (c.attribute)
      disk.mtools(std::string("mattrib -i %IMAGE% ") + c.attribute + " ::TALVIREN.CFG");
    disk.writeProtected = c.writeProtected;
    const std::vector<uint8_t> original = disk.bytes;
    Fat12Volume volume(disk);
    BiosPortListFile file(volume);
    const bool created = file.create();
    bool closed = false;
    if (created) {
      for (size_t at = 0; at < kDefaults.size(); at += 6)
        EXPECT_TRUE(file.write(reinterpret_cast<const uint8_t*>(kDefaults.data() + at), 6));
      closed = file.close();
    }
    EXPECT_EQ(closed, c.closes) << c.what;
    EXPECT_EQ(disk.file("TALVIREN.CFG"), c.closes ? kDefaults : c.before) << c.what;
    if (!c.closes) {
      EXPECT_TRUE(disk.bytes == original) << c.what << ": the disk was changed";
    }
    EXPECT_EQ(disk.file("ZELTRA.TXT"), "keep") << c.what;
    EXPECT_TRUE(disk.fileSystemClean()) << c.what;
  }
}

TEST(BiosPortListFile, ARewriteTouchesOnlyTheFileAndItsDirectoryEntry) {
  DiskImage disk = DiskImage::make({{"TALVIREN.CFG", "0\r\n"}});
  Fat12Volume volume(disk);
  DirectoryEntry entry;
  ASSERT_TRUE(volume.findFile("TALVIRENCFG", entry));
  BiosPortListFile file(volume);
  ASSERT_TRUE(file.create());
  ASSERT_TRUE(file.write(reinterpret_cast<const uint8_t*>(kDefaults.data()), 24));
  ASSERT_TRUE(file.close());
  EXPECT_EQ(disk.written,
            (std::set<uint32_t>{entry.sector, volume.firstSector(entry.firstCluster)}));
}

TEST(BiosPortListFile, MoreThanItKeepsIsAFailedWrite) {
  DiskImage disk = DiskImage::make({{"TALVIREN.CFG", "0\r\n"}});
  const std::vector<uint8_t> original = disk.bytes;
  Fat12Volume volume(disk);
  BiosPortListFile file(volume);
  ASSERT_TRUE(file.create());
  const std::string big(513, '1');
  EXPECT_FALSE(file.write(reinterpret_cast<const uint8_t*>(big.data()), 513));
  EXPECT_FALSE(file.close());
  EXPECT_TRUE(disk.bytes == original);
}

}  // namespace
}  // namespace zeltra::bios
