// Runs on the build machine: writes the default port list, the very bytes
// the diagnostic writes to TALVIREN.CFG, to the file named on the command
// line, for make_image.py to put on zeltra.img.

#include <cstdio>
#include <fstream>

#include "portlist/default_port_list.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_port_list FILE\n");
    return 2;
  }
  const zeltra::DefaultPortList list = zeltra::defaultPortList();
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(list.bytes), sizeof list.bytes);
  file.close();
  if (!file) {
    std::fprintf(stderr, "make_port_list: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
