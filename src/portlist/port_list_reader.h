// Reading TALVIREN.CFG into the port table, with nothing printed or written:
// what the run says about the list, and the default list it may write, come
// after (portlist/port_list.h).
#pragma once

#include "base/platform.h"
#include "base/port_list_observer.h"
#include "base/port_table.h"
#include "report/report_writer.h"

namespace zeltra {

// What reading the list decided besides the bases in the table.
struct PortListOutcome {
  bool full;           // sixteen addresses were accepted: the run says so
  bool writeDefaults;  // missing, or read to its end with nothing in it: write the default list
};

// Fills count and the bases of entries 1 to count (always at least one). CR
// LF, LF alone and CR alone each end a line, and Ctrl-Z ends the data. A
// line of 1 to 4 hex digits, blanks around them allowed, is an address; a
// line with no digits (empty or blanks only), an address of 0 or one already
// listed ends the list, and so do the end of the data and the sixteenth
// address. Any other line is skipped, told to `observer` (may be null), and
// takes no place in the list. The four default bases are used when the file
// holds no address: the file gets the default list when it is missing or
// holds nothing else, and is left alone when it holds skipped lines, cannot
// be opened, or fails to be read or closed. Polls the console break through
// `breaks` (may be null: never) before every file operation.
PortListOutcome readPortList(PortTable& table, PortListFile& file, ReportWriter* breaks,
                             PortListObserver* observer);

}  // namespace zeltra
