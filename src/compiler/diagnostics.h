// Diagnostics of a run: every error is printed here and counted here, and
// the count decides the exit status. Each error is one line: control bytes
// in its text (from names in the script) are written as escapes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "cli/console.h"
#include "script/script_reader.h"

class Diagnostics {
 public:
  Diagnostics(Console& console, std::string scriptName)
      : console_(console), scriptName_(std::move(scriptName)) {}

  Console& console() { return console_; }

  // A message of the run on standard output.
  void print(std::string_view text) { console_.out(text); }

  // "chunkc: error: TEXT", for errors that no script position explains.
  void error(std::string_view text);
  // "SCRIPT:LINE:COLUMN: error: TEXT".
  void errorAt(SourcePosition where, std::string_view text);
  // "chunkc: warning: TEXT", for what no script position explains.
  void warning(std::string_view text);
  // Counts an error that was reported by a message of its own on standard output.
  void countError() { ++errorCount_; }

  std::size_t errorCount() const { return errorCount_; }

 private:
  Console& console_;
  std::string scriptName_;
  std::size_t errorCount_ = 0;
};
