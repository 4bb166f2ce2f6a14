// Where a program's output goes: messages to standard output, diagnostics to
// standard error. Tests capture it through a Console of their own.
#pragma once

#include <string_view>

class Console {
 public:
  virtual ~Console() = default;
  // A message for standard output, written as it is.
  virtual void out(std::string_view text) = 0;
  // A diagnostic line for standard error. Standard output is flushed first,
  // so that both keep the run's order when they share one pipe.
  virtual void err(std::string_view text) = 0;
};

// The process's standard output and standard error. When the reader of
// standard output has gone (a closed pipe), the program ends at once and
// quietly (see platform::endForClosedOutput).
class StandardConsole final : public Console {
 public:
  void out(std::string_view text) override;
  void err(std::string_view text) override;
};

// The exit status once standard output is flushed: `status`, or 1 with
// "PROGRAM: error: cannot write standard output" when any write to it failed,
// at the end or earlier (the stream keeps its error flag); a closed pipe
// ends the program quietly instead.
int finishStandardOutput(Console& console, std::string_view program, int status);
