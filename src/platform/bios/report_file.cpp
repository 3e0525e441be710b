#include "platform/bios/report_file.h"

#include "base/ascii.h"

namespace zeltra::bios {

namespace {

constexpr char kFileName[] = "ZELTRA  TXT";
constexpr uint8_t kBlank = ' ';

// The file's bytes: the report, blanks, and CR LF at the very end.
class PaddedReport final : public ByteSource {
 public:
  PaddedReport(const ReportLog& log, uint16_t length, uint32_t size)
      : log_(log), length_(length), size_(size) {}

  void fill(uint32_t offset, uint8_t* to, uint16_t count) override {
    uint16_t k = 0;
    if (offset < length_) {
      const uint32_t left = length_ - offset;
      k = left < count ? static_cast<uint16_t>(left) : count;
      log_.copyOut(static_cast<uint16_t>(offset), to, k);
    }
    for (; k < count; ++k) {
      const uint32_t at = offset + k;
      to[k] = at == size_ - 2 ? kCarriageReturn : at == size_ - 1 ? kLineFeed : kBlank;
    }
  }

 private:
  const ReportLog& log_;
  uint16_t length_;
  uint32_t size_;
};

}  // namespace

SaveResult saveReport(Fat12Volume& volume, const ReportLog& log, uint16_t length) {
  DirectoryEntry entry;
  if (!volume.findFile(kFileName, entry))
    return SaveResult::NoFile;
  if (entry.size < static_cast<uint32_t>(length) + 2 ||
      (entry.attributes & kAttributeReadOnly) != 0)
    return SaveResult::TooSmall;
  const uint32_t clusterBytes = volume.clusterBytes();
  if (volume.chainLength(entry.firstCluster) < (entry.size + clusterBytes - 1) / clusterBytes)
    return SaveResult::DiskError;
  PaddedReport source(log, length, entry.size);
  return volume.rewriteData(entry, entry.size, source) ? SaveResult::Saved : SaveResult::DiskError;
}

}  // namespace zeltra::bios
