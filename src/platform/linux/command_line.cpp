#include "platform/linux/command_line.h"

#include <cstring>

namespace zeltra::linux_host {

Request parseCommandLine(int argc, const char* const* argv) {
  if (argc <= 1)
    return Request::Run;
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0)
    return Request::Help;
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
    return Request::Version;
  return Request::Misused;
}

const char* helpText() {
  return "Usage: zeltra\n"
         "Checks the serial ports of this PC and prints a report on standard output.\n"
         "\n"
         "The ports to examine are read from TALVIREN.CFG in the current directory, one\n"
         "hexadecimal base address per line; without it the file is written with 3F8,\n"
         "2F8, 3E8 and 2E8. The program works on the hardware directly, so it needs root,\n"
         "a kernel that allows direct port access (no lockdown), and the ports closed by\n"
         "the kernel's serial driver (setserial /dev/ttySn uart none). The report is in\n"
         "code page 866: pipe it through `iconv -f CP866` on a UTF-8 terminal.\n"
         "\n"
         "  --help     print this text and exit\n"
         "  --version  print the version and exit\n";
}

}  // namespace zeltra::linux_host
