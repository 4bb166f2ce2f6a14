// Diagnostics of a run: every error and warning is printed here and counted
// here, and the error count decides the exit status. Each is one line:
// control bytes in its text (from names in the script) are written as
// escapes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "cli/console.h"
#include "script/script_reader.h"

// What becomes of a warning: printed as one (the default), left out, or
// printed and counted as an error, so that it fails the run (for CI).
enum class WarningMode { Show, Hide, AsErrors };

// `text` with its control bytes written as escapes (\n, \t, \xNN), so that
// it stays on one line.
std::string oneLine(std::string_view text);

class Diagnostics {
 public:
  Diagnostics(Console& console, std::string scriptName, WarningMode warnings = WarningMode::Show)
      : console_(console), scriptName_(std::move(scriptName)), warnings_(warnings) {}

  Console& console() { return console_; }

  // A message of the run on standard output.
  void print(std::string_view text) { console_.out(text); }

  // "chunkc: error: TEXT", for errors that no script position explains.
  void error(std::string_view text);
  // "SCRIPT:LINE:COLUMN: error: TEXT".
  void errorAt(SourcePosition where, std::string_view text);
  // "chunkc: warning: TEXT", for what no script position explains.
  void warning(std::string_view text);
  // "chunkc: note: TEXT": what the run did that the user should know of,
  // neither an error nor a warning (it is not counted).
  void note(std::string_view text) { print("note", text); }
  // Counts an error that was reported by a message of its own on standard output.
  void countError() { ++errorCount_; }

  // "SCRIPT:LINE:COLUMN: warning: TEXT": a likely mistake in the script. A
  // warning changes nothing of the run but this line (and, as an error, the
  // exit status).
  void warningAt(SourcePosition where, std::string_view text);
  // Whether warnings are printed at all: when they are not, callers skip the
  // work of finding and phrasing them.
  bool printsWarnings() const { return warnings_ != WarningMode::Hide; }

  std::size_t errorCount() const { return errorCount_; }
  // Every warning given, as a warning or as an error.
  std::size_t warningCount() const { return warningCount_; }

 private:
  void print(std::string_view severity, std::string_view text);
  void printAt(SourcePosition where, std::string_view severity, std::string_view text);

  Console& console_;
  std::string scriptName_;
  WarningMode warnings_;
  std::size_t errorCount_ = 0;
  std::size_t warningCount_ = 0;
};
