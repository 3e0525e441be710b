#include "platform/linux/command_line.h"

#include <string_view>

namespace zeltra::linux_host {

namespace {

constexpr std::string_view kEncodingOption = "--encoding";

CommandLine misused(std::string problem) {
  CommandLine result;
  result.action = Action::Misused;
  result.problem = std::move(problem);
  return result;
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv) {
  CommandLine result;
  if (argc == 2) {
    std::string_view only = argv[1];
    if (only == "--help")
      result.action = Action::Help;
    if (only == "--version")
      result.action = Action::Version;
    if (result.action != Action::Run)
      return result;
  }
  bool endOfOptions = false;
  for (int k = 1; k < argc; ++k) {
    std::string_view arg = argv[k];
    if (endOfOptions || arg.substr(0, 1) != "-" || arg == "-") {
      return misused("unexpected argument '" + std::string(arg) +
                     "': the ports to check come from TALVIREN.CFG");
    }
    if (arg == "--") {
      endOfOptions = true;
    } else if (arg == "--help" || arg == "--version") {
      return misused(std::string(arg) + " stands alone");
    } else if (arg == "--force") {
      if (result.force)
        return misused("--force is given twice");
      result.force = true;
    } else if (arg.substr(0, kEncodingOption.size()) == kEncodingOption &&
               (arg.size() == kEncodingOption.size() || arg[kEncodingOption.size()] == '=')) {
      if (result.encoding)
        return misused("--encoding is given twice");
      std::string_view name;
      if (arg.size() > kEncodingOption.size()) {
        name = arg.substr(kEncodingOption.size() + 1);
      } else if (k + 1 < argc) {
        name = argv[++k];
      } else {
        return misused("--encoding needs a value: utf8 or cp866");
      }
      result.encoding = posix::encodingNamed(name);
      if (!result.encoding)
        return misused("--encoding must be utf8 or cp866, not '" + std::string(name) + "'");
    } else {
      return misused("unknown option '" + std::string(arg) + "'");
    }
  }
  return result;
}

const char* helpText() {
  return "Usage: zeltra [--encoding utf8|cp866] [--force]\n"
         "       zeltra --help | --version\n"
         "Checks the serial ports of this PC and prints a report on standard output.\n"
         "\n"
         "The ports to examine are read from TALVIREN.CFG in the current directory, one\n"
         "hexadecimal base address per line (CR LF, LF or CR ends a line; any other line\n"
         "is named on standard error and skipped); without it the file is written with\n"
         "3F8, 2F8, 3E8 and 2E8. The program works on the hardware directly, so it needs\n"
         "root and a kernel that allows direct port access (no lockdown). Every UART is\n"
         "put back as it was found.\n"
         "\n"
         "It refuses, before touching any port, a listed address that no serial port\n"
         "has on a PC (the system board's 000-0FF, PCI configuration, video, IDE, ELCR,\n"
         "ISA PnP) or that another device has claimed in /proc/ioports, and a port in\n"
         "use: held by a process (a getty, a modem daemon), the kernel console or an\n"
         "early console, or the kernel debugger's link (kgdboc). Where it cannot see\n"
         "(no /proc, a container, no CAP_SYS_PTRACE) it refuses as well.\n"
         "\n"
         "  --encoding utf8|cp866  the report as UTF-8 or as the program's CP866 bytes\n"
         "                         (default: utf8 when LC_ALL, LC_CTYPE or LANG names a\n"
         "                         UTF-8 locale, else cp866)\n"
         "  --force                run on ports the kernel is using (a getty, the\n"
         "                         console), or where it cannot see, all the same;\n"
         "                         never on a claimed or a PC's own address\n"
         "  --help                 print this text and exit\n"
         "  --version              print the version and exit\n"
         "\n"
         "Exit status:\n"
         "  0    the diagnostic ran to its end\n"
         "  1    it could not start: no access to the I/O ports, another run of zeltra\n"
         "       going, or a listed port in use, claimed or not to be seen; nothing was\n"
         "       touched or written\n"
         "  2    a usage error\n"
         "  255  a break (Ctrl-C, Ctrl-\\, Ctrl-Z, SIGTERM or SIGHUP) ended the run once\n"
         "       every UART was put back\n"
         "\n"
         "The manual page zeltra(8) says more.\n";
}

}  // namespace zeltra::linux_host
