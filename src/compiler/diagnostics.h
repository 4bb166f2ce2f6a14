// Diagnostics of a run: every error, warning and note is printed here and
// counted here, and the error count decides the exit status. There is one
// for a whole run: the compile, the output, the depfile and the watch all
// report through it. Each is one line on standard error: control bytes in
// its text (from names in the script) are written as escapes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "console/console.h"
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

  // The script whose offsets errorAt and warningAt take, from now on.
  void readScript(const ScriptReader& script) { script_ = &script; }

  // "chunkc: error: TEXT", for errors that no script position explains.
  void error(std::string_view text);
  // "SCRIPT:LINE:COLUMN: error: TEXT" for the byte at `offset` in the
  // script; as error() for ScriptReader::kNoOffset (past the last token).
  void errorAt(std::size_t offset, std::string_view text);
  // "chunkc: warning: TEXT", for what no script position explains.
  void warning(std::string_view text);
  // "SCRIPT:LINE:COLUMN: warning: TEXT": a likely mistake in the script. A
  // warning changes nothing of the run but this line (and, as an error, the
  // exit status).
  void warningAt(std::size_t offset, std::string_view text);
  // "chunkc: note: TEXT": what the run did that the user should know of,
  // neither an error nor a warning (it is not counted).
  void note(std::string_view text);

  // Whether warnings are printed at all: when they are not, callers skip the
  // work of finding and phrasing them.
  bool printsWarnings() const { return warnings_ != WarningMode::Hide; }

  std::size_t errorCount() const { return errorCount_; }
  // The first error's line as printed, without its line break; "" for none.
  const std::string& firstError() const { return firstError_; }
  // Every warning printed, as a warning or as an error.
  std::size_t warningCount() const { return warningCount_; }

 private:
  SourcePosition positionOf(std::size_t offset) const;
  // "SCRIPT:LINE:COLUMN: SEVERITY: TEXT\n", or "chunkc: ..." with no position.
  std::string lineFor(SourcePosition where, std::string_view severity, std::string_view text) const;
  void reportError(const std::string& line);

  Console& console_;
  std::string scriptName_;
  WarningMode warnings_;
  const ScriptReader* script_ = nullptr;
  std::size_t errorCount_ = 0;
  std::string firstError_;
  std::size_t warningCount_ = 0;
};
