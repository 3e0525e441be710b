#include "sim/cli/run_figures.h"

#include <cstdio>

namespace zeltra::sim::cli {

std::string formatFigures(const RunFigures& figures) {
  double virtualSeconds = static_cast<double>(figures.virtualTime) / static_cast<double>(kSecond);
  double ratio = figures.wallSeconds > 0 ? virtualSeconds / figures.wallSeconds : 0;
  char text[512];
  std::snprintf(text, sizeof text,
                "virtual time: %.6f s\n"
                "port accesses: %llu\n"
                "console and file operations: %llu\n"
                "start-up: %.6f s\n"
                "wall time: %.6f s\n"
                "speed: %.1f times real time\n",
                virtualSeconds, static_cast<unsigned long long>(figures.portAccesses),
                static_cast<unsigned long long>(figures.operations), figures.startupSeconds,
                figures.wallSeconds, ratio);
  return text;
}

}  // namespace zeltra::sim::cli
