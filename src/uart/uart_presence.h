// Presence test, register snapshot and restore of 8250-family UARTs.
#pragma once

#include <stdint.h>

#include "base/port_table.h"
#include "hw/port_io.h"

namespace zeltra {

// True when a UART answers at `base`: LCR takes DLAB and the divisor latch
// holds complemented values. Puts back everything it changes, all in one
// uninterrupted section. False, without a single access, for a reserved base
// (hw/reserved_ports.h).
bool detectUart(PortIo& io, uint16_t base);

// Returns the divisor latch, DLM in the high byte; LCR is put back.
uint16_t readDivisor(PortIo& io, uint16_t base);

// Writes the divisor latch, DLL then DLM; LCR is put back.
void writeDivisor(PortIo& io, uint16_t base, uint16_t divisor);

// The probe: presence test of every listed port; for each UART found, records
// MCR, MSR, IER and the divisor, then sets IER 0 and clears OUT2 and LOOP.
void probePorts(PortIo& io, PortTable& table);

// The restore: writes divisor, MCR and IER back to every port that was
// present when probed and answers the presence test again.
void restorePorts(PortIo& io, PortTable& table);

}  // namespace zeltra
