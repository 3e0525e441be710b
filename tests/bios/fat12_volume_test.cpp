// The FAT12 reader over images that mkfs.fat and mtools make.
#include "platform/bios/fat12_volume.h"

#include <gtest/gtest.h>

#include "disk_image.h"

namespace zeltra::bios {
namespace {

using test::DiskImage;

TEST(Fat12Volume, FindsFilesByTheirDirectoryNameAndNothingElse) {
  DiskImage disk = DiskImage::make({{"TALVIREN.CFG", "3F8\r\n"}, {"ZELTRA.TXT", "x"}});
  disk.mtools("mmd -i %IMAGE% ::SUB");
  Fat12Volume volume(disk);
  DirectoryEntry entry;
  ASSERT_TRUE(volume.findFile("TALVIRENCFG", entry));
  EXPECT_EQ(entry.size, 5u);
  EXPECT_NE(entry.firstCluster, 0u);
  EXPECT_TRUE(volume.findFile("ZELTRA  TXT", entry));
  EXPECT_FALSE(volume.findFile("SUB        ", entry));  // a directory
  EXPECT_FALSE(volume.findFile("ZELTRA  BIN", entry));
}

TEST(Fat12Volume, RefusesAMediumWithoutAFat12FileSystem) {
  DiskImage disk = DiskImage::make({{"TALVIREN.CFG", "3F8\r\n"}});
  std::fill(disk.bytes.begin(), disk.bytes.begin() + kSectorSize, 0);
  Fat12Volume volume(disk);
  DirectoryEntry entry;
  EXPECT_FALSE(volume.mount());
  EXPECT_FALSE(volume.findFile("TALVIRENCFG", entry));
}

TEST(Fat12Volume, CountsTheClustersOfAChain) {
  const struct {
    size_t size;
    uint16_t clusters;
  } cases[] = {{1, 1}, {512, 1}, {513, 2}, {5000, 10}};
  for (const auto& c : cases) {
    DiskImage disk = DiskImage::make({{"A.BIN", std::string(c.size, 'a')}});
    Fat12Volume volume(disk);
    DirectoryEntry entry;
    ASSERT_TRUE(volume.findFile("A       BIN", entry));
    EXPECT_EQ(volume.chainLength(entry.firstCluster), c.clusters) << c.size << " bytes";
  }
}

TEST(Fat12Volume, FollowsAFragmentedChain) {
  // B's two clusters are freed, so D fills that gap and goes on after C.
  DiskImage disk = DiskImage::make({{"A.BIN", std::string(1024, 'a')},
                                    {"B.BIN", std::string(1024, 'b')},
                                    {"C.BIN", std::string(512, 'c')}});
  disk.mtools("mdel -i %IMAGE% ::B.BIN");
  disk.add({"D.BIN", std::string(3000, 'd')});
  Fat12Volume volume(disk);
  DirectoryEntry c, d;
  ASSERT_TRUE(volume.findFile("C       BIN", c));
  ASSERT_TRUE(volume.findFile("D       BIN", d));
  EXPECT_EQ(volume.chainLength(d.firstCluster), 6u);
  const uint16_t second = volume.nextCluster(d.firstCluster);
  EXPECT_EQ(second, d.firstCluster + 1);
  EXPECT_EQ(volume.nextCluster(second), c.firstCluster + 1);  // over C
}

TEST(Fat12Volume, ABrokenChainHasNoLength) {
  DiskImage disk = DiskImage::make({{"A.BIN", std::string(1500, 'a')}});
  Fat12Volume probe(disk);
  DirectoryEntry entry;
  ASSERT_TRUE(probe.findFile("A       BIN", entry));
  // Mark the second cluster free in the first FAT (sector 1).
  const uint16_t second = probe.nextCluster(entry.firstCluster);
  uint8_t* fat = disk.bytes.data() + kSectorSize;
  uint8_t* at = fat + second + second / 2;
  if (second & 1) {
    at[0] &= 0x0F;
    at[1] = 0;
  } else {
    at[0] = 0;
    at[1] &= 0xF0;
  }
  Fat12Volume volume(disk);
  ASSERT_TRUE(volume.findFile("A       BIN", entry));
  EXPECT_EQ(volume.chainLength(entry.firstCluster), 0u);
}

// Writes nothing, whatever it was asked to write.
class Zeros final : public ByteSource {
 public:
  void fill(uint32_t, uint8_t* to, uint16_t count) override {
    for (uint16_t k = 0; k < count; ++k)
      to[k] = 0;
  }
};

TEST(Fat12Volume, WritesNothingToAMediumSwappedSinceItWasMounted) {
  const struct {
    const char* what;
    void (*swap)(DiskImage&);
  } cases[] = {
      {"another disk (another volume serial)", [](DiskImage& disk) { disk.bytes[0x27] ^= 0xFF; }},
      {"the file replaced meanwhile",
       [](DiskImage& disk) {
         disk.mtools("mdel -i %IMAGE% ::TALVIREN.CFG");
         disk.add({"TALVIREN.CFG", std::string(1500, '1')});
       }},
      {"the file's entry changed",
       [](DiskImage& disk) { disk.mtools("mattrib -i %IMAGE% +h ::TALVIREN.CFG"); }},
  };
  for (const auto& c : cases) {
    DiskImage disk = DiskImage::make({{"TALVIREN.CFG", "0\r\n"}});
    Fat12Volume volume(disk);
    DirectoryEntry entry;
    ASSERT_TRUE(volume.findFile("TALVIRENCFG", entry));
    c.swap(disk);
    const std::vector<uint8_t> swapped = disk.bytes;
    Zeros zeros;
    EXPECT_FALSE(volume.rewriteData(entry, 3, zeros)) << c.what;
    EXPECT_TRUE(disk.bytes == swapped) << c.what << ": written";
  }
}

}  // namespace
}  // namespace zeltra::bios
