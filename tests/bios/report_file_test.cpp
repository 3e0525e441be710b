// ZELTRA.TXT: the report written into the file's own space, never more.
#include "platform/bios/report_file.h"

#include <gtest/gtest.h>

#include "disk_image.h"
#include "fake_bios.h"

namespace zeltra::bios {
namespace {

using test::DiskImage;

std::string padded(const std::string& text, size_t size) {
  return text + std::string(size - text.size() - 2, ' ') + "\r\n";
}

TEST(ReportFile, SavesTheReportPaddedToTheFilesSize) {
  const std::string report = "ZELTRA the check.\r\nCOM1 03F8\r\n";
  const struct {
    const char* what;
    std::string before;  // "<none>": no file
    const char* attribute;
    bool writeProtected;
    SaveResult result;
  } cases[] = {
      {"the shipped file", padded("No report yet\r\n", 32768), nullptr, false, SaveResult::Saved},
      {"exactly big enough", std::string(report.size() + 2, '-'), nullptr, false,
       SaveResult::Saved},
      {"one byte short", std::string(report.size() + 1, '-'), nullptr, false, SaveResult::TooSmall},
      {"read-only", padded("", 1024), "+r", false, SaveResult::TooSmall},
      {"no file", "<none>", nullptr, false, SaveResult::NoFile},
      {"a write-protected disk", padded("", 1024), nullptr, true, SaveResult::DiskError},
  };
  for (const auto& c : cases) {
    fake::reset();
    ReportLog log;
    for (char byte : report)
      log.append(static_cast<uint8_t>(byte));
    std::vector<test::ImageFile> files = {{"TALVIREN.CFG", "3F8\r\n"}};
    if (c.before != "<none>")
      files.push_back({"ZELTRA.TXT", c.before});
    DiskImage disk = DiskImage::make(files);
    if (c.attribute)
      disk.mtools(std::string("mattrib -i %IMAGE% ") + c.attribute + " ::ZELTRA.TXT");
    disk.writeProtected = c.writeProtected;
    Fat12Volume volume(disk);
    EXPECT_EQ(saveReport(volume, log, log.length()), c.result) << c.what;
    const std::string after = disk.file("ZELTRA.TXT");
    EXPECT_EQ(after, c.result == SaveResult::Saved ? padded(report, c.before.size()) : c.before)
        << c.what;
    EXPECT_EQ(disk.file("TALVIREN.CFG"), "3F8\r\n") << c.what;
    EXPECT_TRUE(disk.fileSystemClean()) << c.what;
  }
}

}  // namespace
}  // namespace zeltra::bios
