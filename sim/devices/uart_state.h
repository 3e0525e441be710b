// Every register of a simulated UART as it stands, read without the side
// effects a processor read would have: what tests and the machine report.
#pragma once

#include <cstdint>

namespace zeltra::sim {

struct UartState {
  bool answering;    // claims its ports now (faults may hide it)
  uint16_t divisor;  // DLM:DLL
  uint8_t ier;
  uint8_t lcr;
  uint8_t mcr;
  uint8_t fcr;  // last FCR written (models with an FCR; 0 on others)
  bool fifoEnabled;
  uint8_t lsr;  // without the side effects of a read
  uint8_t msr;  // without the side effects of a read
  uint8_t scr;
  bool intr;  // the UART's INTR output
};

}  // namespace zeltra::sim
