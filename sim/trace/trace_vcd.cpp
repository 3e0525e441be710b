#include "sim/trace/trace_vcd.h"

namespace zeltra::sim {

namespace {

constexpr SignalRecorder::SignalId kDropped = 0xFFFFFFFF;

// Identifier codes are strings of the printable characters '!' to '~'.
std::string identifierCode(size_t index) {
  constexpr size_t kFirst = '!';
  constexpr size_t kCount = '~' - '!' + 1;
  std::string code;
  do {
    code += static_cast<char>(kFirst + index % kCount);
    index /= kCount;
  } while (index != 0);
  return code;
}

}  // namespace

VcdTrace::~VcdTrace() {
  finish();
}

SignalRecorder::SignalId VcdTrace::declare(const std::string& scope, const std::string& name,
                                           bool initial) {
  if (headerWritten_)
    return kDropped;
  signals_.push_back({scope, name, identifierCode(signals_.size()), initial});
  return static_cast<SignalId>(signals_.size() - 1);
}

void VcdTrace::writeHeader() {
  headerWritten_ = true;
  // No $date: two runs of one machine must give the same file.
  out_ << "$version zeltra-sim $end\n$timescale 1ns $end\n";
  // Scopes in the order they were first declared, each signal under its own.
  std::vector<std::string> scopes;
  for (const Signal& s : signals_) {
    bool known = false;
    for (const std::string& scope : scopes)
      known = known || scope == s.scope;
    if (!known)
      scopes.push_back(s.scope);
  }
  for (const std::string& scope : scopes) {
    out_ << "$scope module " << scope << " $end\n";
    for (const Signal& s : signals_) {
      if (s.scope == scope)
        out_ << "$var wire 1 " << s.code << ' ' << s.name << " $end\n";
    }
    out_ << "$upscope $end\n";
  }
  out_ << "$enddefinitions $end\n#0\n$dumpvars\n";
  for (const Signal& s : signals_)
    out_ << (s.level ? '1' : '0') << s.code << '\n';
  out_ << "$end\n";
  anyTime_ = true;
  lastTime_ = 0;
  for (const Change& c : early_)
    writeChange(c.signal, c.at, c.level);
  early_.clear();
}

void VcdTrace::change(SignalId signal, Time at, bool level) {
  if (!headerWritten_) {
    early_.push_back({signal, at, level});
    return;
  }
  writeChange(signal, at, level);
}

void VcdTrace::writeChange(SignalId signal, Time at, bool level) {
  if (signal >= signals_.size())
    return;
  Signal& s = signals_[signal];
  if (s.level == level)
    return;
  s.level = level;
  if (!anyTime_ || at != lastTime_) {
    out_ << '#' << at << '\n';
    lastTime_ = at;
    anyTime_ = true;
  }
  out_ << (level ? '1' : '0') << s.code << '\n';
}

void VcdTrace::finish(Time end) {
  if (!headerWritten_)
    writeHeader();
  if (end > lastTime_) {
    out_ << '#' << end << '\n';
    lastTime_ = end;
  }
  out_.flush();
}

void VcdTrace::finish() {
  if (!headerWritten_)
    writeHeader();
  out_.flush();
}

}  // namespace zeltra::sim
