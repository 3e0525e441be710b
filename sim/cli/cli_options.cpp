#include "sim/cli/cli_options.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdlib>
#include <iostream>

#ifndef ZELTRA_VERSION
#define ZELTRA_VERSION "unknown"
#endif

namespace zeltra::sim::cli {

namespace {

constexpr const char* kDescription =
    "zeltra-sim runs the Zeltra serial-port diagnostic, unchanged, on a simulated PC and\n"
    "writes its report to standard output. The simulated machine (UARTs, cards and their\n"
    "IRQ jumpers, loopback plugs, parallel and game ports) comes from a built-in preset\n"
    "or a TOML machine description. The list of port addresses is read from TALVIREN.CFG\n"
    "in the run's directory, which is written with the four standard addresses when it\n"
    "is missing or holds nothing, exactly as the real program does: a machine with ports\n"
    "at other addresses needs them listed there. A line that is not 1 to 4 hex digits\n"
    "is skipped and named on standard error (TALVIREN.CFG:3: not a hex address: \"COM1\").";

constexpr const char* kFooter =
    "Exit status:\n"
    "  0    the diagnostic ran to its end\n"
    "  255  a console break ended the run (Ctrl-C, Ctrl-\\, Ctrl-Z, SIGTERM, SIGHUP, or\n"
    "       --break-at); the report written so far is flushed and the trace files are\n"
    "       closed\n"
    "  2    a usage error or a machine description that cannot be used; nothing ran\n"
    "  3    the run went to its end or to a break, but a trace, waveform or diagram file\n"
    "       could not be written in full; standard error names it\n"
    "\n"
    "Examples:\n"
    "  zeltra-sim                          the typical PC, report in the current directory\n"
    "  zeltra-sim --list-machines          the presets, one line each\n"
    "  zeltra-sim --machine my-pc.toml --dir /tmp/run --encoding cp866 > REPORT.TXT\n"
    "  zeltra-sim --machine shared-irq --stats --vcd run.vcd\n"
    "  zeltra-sim --svg com1.svg --svg-ports COM1 --svg-phases loopback:COM1\n"
    "                                      COM1's loopback test as a timing diagram\n"
    "  zeltra-sim --break-at 3; echo $?    a console break after the banner line\n"
    "\n"
    "The manual page zeltra-sim(1) describes every option and the machine description\n"
    "format (man -l sim/cli/zeltra-sim.1 in the source tree).";

// Accepts a whole number from 1 to the largest 64-bit count.
std::string positiveCount(std::string& text) {
  std::string problem = "N must be a whole number from 1 to 18446744073709551615, not " + text;
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    return problem;
  errno = 0;
  unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
  return value == 0 || errno == ERANGE ? problem : std::string();
}

// Accepts utf8 and cp866 in any case (and utf-8).
std::string knownEncoding(std::string& text) {
  return posix::encodingNamed(text) ? std::string()
                                    : "the encoding must be utf8 or cp866, not " + text;
}

}  // namespace

ParseResult parseCommandLine(int argc, char** argv, ReportEncoding localeEncoding) {
  CliOptions options;
  options.encoding = localeEncoding;

  CLI::App app(kDescription, "zeltra-sim");
  app.footer(kFooter);
  app.set_version_flag("--version", std::string("zeltra-sim ") + ZELTRA_VERSION);
  app.get_formatter()->column_width(34);

  app.add_option("--machine", options.machine,
                 "Preset name (see --list-machines) or TOML description file")
      ->type_name("PRESET|FILE")
      ->capture_default_str();
  app.add_flag("--list-machines", options.listMachines, "Print the presets, one line each");
  app.add_option("--dir", options.directory,
                 "Directory of the run, holding TALVIREN.CFG (default: .)")
      ->type_name("DIR")
      ->check(CLI::Validator(CLI::ExistingDirectory).description(""));
  std::string encoding;
  app.add_option("--encoding", encoding,
                 "Report as CP866 bytes, or converted to UTF-8 (default: utf8 when "
                 "LC_ALL, LC_CTYPE or LANG names a UTF-8 locale, else cp866)")
      ->type_name("utf8|cp866")
      ->check(CLI::Validator(knownEncoding, ""));
  app.add_option("--trace", options.traceFile,
                 "Write a text trace of every port access and wire change")
      ->type_name("FILE");
  app.add_option("--vcd", options.vcdFile, "Write the wires as a VCD waveform (GTKWave)")
      ->type_name("FILE");
  app.add_option("--svg", options.svgFile,
                 "Write a timing diagram of the wires as SVG, phases marked, quiet stretches "
                 "cut")
      ->type_name("FILE");
  // The text of each --svg-... option; read again once parsing is done.
  std::string ports;
  std::string phases;
  std::string time;
  auto checked = [](std::string (*parse)(const std::string&, CliOptions&)) {
    return CLI::Validator(
        [parse](std::string& text) {
          CliOptions scratch;
          return parse(text, scratch);
        },
        "");
  };
  app.add_option("--svg-ports", ports,
                 "Ports the diagram shows, with their IRQ lines (default: every port)")
      ->type_name("COMn[,COMn...]")
      ->check(checked(
          [](const std::string& text, CliOptions& o) { return parseSvgPorts(text, o.svgPorts); }));
  app.add_option("--svg-phases", phases,
                 "Show these phases only: presence, irq-fifo, shared-irq, loopback, "
                 "loopback:COMn, restore, pic-end, report, or FIRST..LAST")
      ->type_name("PHASE[..PHASE]")
      ->check(checked([](const std::string& text, CliOptions& o) {
        return parseSvgPhases(text, o.svgWindow);
      }));
  app.add_option("--svg-time", time,
                 "Show this stretch of virtual time only, e.g. 2ms..7.5ms or 150ms..")
      ->type_name("FROM..TO")
      ->check(checked(
          [](const std::string& text, CliOptions& o) { return parseSvgTime(text, o.svgWindow); }));
  app.add_flag("--stats", options.stats,
               "Print virtual time, port accesses, wall time and speed on stderr");
  app.add_option("--break-at", options.breakAt,
                 "Deliver a console break at the N-th console or file operation")
      ->type_name("N")
      ->check(CLI::Validator(positiveCount, ""));

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == 0)
      return app.exit(error);  // --help or --version
    std::cerr << "zeltra-sim: " << error.what() << "\n"
              << "Try 'zeltra-sim --help' for more information.\n";
    return kUsageErrorExit;
  }
  if (!encoding.empty())
    options.encoding = *posix::encodingNamed(encoding);
  std::string problem;
  if (options.svgFile.empty() && !(ports + phases + time).empty())
    problem = "--svg-ports, --svg-phases and --svg-time choose what --svg FILE shows";
  else if (!phases.empty() && !time.empty())
    problem = "--svg-phases and --svg-time cannot be given together";
  if (!problem.empty()) {
    std::cerr << "zeltra-sim: " << problem << "\n"
              << "Try 'zeltra-sim --help' for more information.\n";
    return kUsageErrorExit;
  }
  parseSvgPorts(ports, options.svgPorts);
  parseSvgPhases(phases, options.svgWindow);
  parseSvgTime(time, options.svgWindow);
  return options;
}

}  // namespace zeltra::sim::cli
