// What a platform lends the diagnostic besides the I/O ports: standard
// output, the port-list file, the console break, and whom to tell of the
// port list's skipped lines.
#pragma once

#include <stdint.h>

#include "base/port_list_observer.h"
#include "hw/interrupt_controllers.h"
#include "hw/port_io.h"

namespace zeltra {

// Standard output.
class Console {
 public:
  // True when standard output is a character device (a screen, a printer or a
  // serial line) rather than a file: writes are then passed on at once.
  virtual bool isCharacterDevice() = 0;

  // Writes bytes to standard output; false when the write failed or was short.
  virtual bool write(const uint8_t* bytes, uint16_t length) = 0;

 protected:
  ~Console() = default;
};

// What came of opening the port-list file for reading. Only a file that is
// not there may be written anew: one that is there but cannot be read holds
// a list the user wrote.
enum class PortListOpen : uint8_t {
  Opened,   // open for reading
  Missing,  // no file of that name
  Failed,   // any other failure: access denied, too many open files, a disk
            // or device error, something other than a plain file there
};

// The port-list file TALVIREN.CFG in the current directory. One file is open
// at a time, for reading or for writing.
class PortListFile {
 public:
  // Opens the file for reading, and tells a missing file from one that
  // cannot be opened.
  virtual PortListOpen openForReading() = 0;

  // Reads up to `capacity` bytes; returns how many, 0 at the end of the file,
  // or -1 on a read error.
  virtual int16_t read(uint8_t* buffer, uint16_t capacity) = 0;

  // Creates the file anew for writing, truncating a file of that name; false
  // on failure. Never follows a link or writes through a non-regular file.
  virtual bool create() = 0;

  // Writes bytes to the file opened by create(); false on failure.
  virtual bool write(const uint8_t* bytes, uint16_t length) = 0;

  // Closes the open file; false on a close error.
  virtual bool close() = 0;

 protected:
  ~PortListFile() = default;
};

// The exit code of a run that a console break ended.
inline constexpr uint8_t kBreakExitCode = 255;

// The console break (Ctrl-C, Ctrl-Break) and the end of the process.
class RunControl {
 public:
  // True when a console break has been delivered. Polled once at the start
  // of every console and file operation, and nowhere else; writing the
  // default port list counts as one operation.
  virtual bool breakPending() = 0;

  // Ends the run at once with this exit code; never returns.
  //
  // On DOS and Linux the process ends here. A hosted front end (the
  // simulator, the tests) may instead throw RunEnded (base/run_ended.h),
  // unwinding through the core back
  // to whoever started the run. That is sound because the core polls for a
  // break only at console and file operations, which come before the first
  // UART is touched or after every UART has been put back, and because it
  // holds nothing a destructor would have to release. The core must keep
  // both so, and a hosted build must compile it with exceptions enabled.
  [[noreturn]] virtual void endRun(uint8_t exitCode) = 0;

 protected:
  ~RunControl() = default;
};

// Everything the diagnostic is run with. Every platform names the end state
// of the interrupt controllers itself: there is no default, because the
// right one depends on who owns the controllers after the run, and the wrong
// one can crash the machine (unmasking IRQ 0 in a firmware that never
// programmed its 8259A takes the timer through vector 0).
struct Platform {
  Platform(PortIo& ports, Console& output, PortListFile& list, RunControl& breaks,
           FinalControllerState controllersAtEnd)
      : io(ports),
        console(output),
        portList(list),
        control(breaks),
        finalControllers(controllersAtEnd) {}

  PortIo& io;
  Console& console;
  PortListFile& portList;
  RunControl& control;
  // What the end of the run leaves in the interrupt controllers.
  FinalControllerState finalControllers;
  // Told of every port-list line skipped as not an address; null: nobody.
  PortListObserver* portListObserver = nullptr;
};

}  // namespace zeltra
