#include "disk_image.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace zeltra::bios::test {

namespace {

std::string temporaryFolder() {
  char pattern[] = "/tmp/zeltra-fat-XXXXXX";
  if (mkdtemp(pattern) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  return pattern;
}

std::string run(const std::string& command, int* status) {
  std::string output;
  FILE* pipe = popen(("MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null " + command).c_str(), "r");
  if (pipe == nullptr)
    throw std::runtime_error("popen failed: " + command);
  char chunk[4096];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0)
    output.append(chunk, got);
  int result = pclose(pipe);
  if (status != nullptr) {
    *status = result;
  } else if (result != 0) {
    throw std::runtime_error("failed: " + command + "\n" + output);
  }
  return output;
}

std::vector<uint8_t> slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

DiskImage DiskImage::make(const std::vector<ImageFile>& files) {
  const std::string folder = temporaryFolder();
  const std::string image = folder + "/disk.img";
  run(std::string(ZELTRA_MKFS_FAT) + " -C -F 12 -f 2 -r 224 -s 1 -S 512 -M 0xF0 -g 2/18 " + image +
          " 1440 >/dev/null 2>&1",
      nullptr);
  DiskImage disk;
  disk.bytes = slurp(image);
  std::filesystem::remove_all(folder);
  for (const ImageFile& file : files)
    disk.add(file);
  return disk;
}

void DiskImage::add(const ImageFile& file) {
  const std::string folder = temporaryFolder();
  const std::string source = folder + "/" + file.name;
  std::ofstream(source, std::ios::binary) << file.contents;
  withImage(std::string(ZELTRA_MCOPY) + " -i %IMAGE% " + source + " ::" + file.name);
  std::filesystem::remove_all(folder);
}

bool DiskImage::read(uint32_t sector, uint8_t* buffer) {
  if ((sector + 1) * kSectorSize > bytes.size() || unreadable.count(sector) != 0)
    return false;
  std::memcpy(buffer, bytes.data() + sector * kSectorSize, kSectorSize);
  return true;
}

bool DiskImage::write(uint32_t sector, const uint8_t* buffer) {
  if (writeProtected || (sector + 1) * kSectorSize > bytes.size())
    return false;
  std::memcpy(bytes.data() + sector * kSectorSize, buffer, kSectorSize);
  written.insert(sector);
  return true;
}

std::string DiskImage::withImage(const std::string& command, int* status) {
  const std::string folder = temporaryFolder();
  const std::string image = folder + "/disk.img";
  std::ofstream(image, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  std::string expanded = command;
  // '%' is no character of mkdtemp's names, so no path holds the token.
  const std::string token = "%IMAGE%";
  for (size_t at; (at = expanded.find(token)) != std::string::npos;)
    expanded.replace(at, token.size(), image);
  std::string output = run(expanded, status);
  bytes = slurp(image);
  std::filesystem::remove_all(folder);
  return output;
}

std::string DiskImage::file(const std::string& name) const {
  DiskImage copy = *this;
  int status = 0;
  std::string contents = copy.withImage("mtype -i %IMAGE% ::" + name + " 2>/dev/null", &status);
  return status == 0 ? contents : "<none>";
}

bool DiskImage::fileSystemClean() const {
  DiskImage copy = *this;
  int status = 0;
  copy.withImage("fsck.fat -n %IMAGE% >/dev/null 2>&1", &status);
  return status == 0;
}

}  // namespace zeltra::bios::test
