// Diagnostics of a run: every error, warning and note is printed here and
// counted here, and the error count decides the exit status. There is one
// for a whole run: the compile, the output, the depfile and the watch all
// report through it. Each is one line on standard error: control bytes in
// its text (from names in the script) are written as escapes. Past a cap on
// errors and warnings the rest are only counted, and one line at the end
// says how many were not shown.
#pragma once

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "console/console.h"
#include "script/script_reader.h"

// What becomes of a warning: printed as one (the default), left out, or
// printed and counted as an error, so that it fails the run (for CI).
enum class WarningMode { Show, Hide, AsErrors };

// `text` with its control bytes written as escapes (\n, \t, \xNN), so that
// it stays on one line.
std::string oneLine(std::string_view text);

// The text of a message, made only when the message is printed: a
// reference to a callable that returns it (which must outlive the call it
// is passed to, as a lambda written in the call does). Its code stays out
// of the caller, so that a statement with a warning in it costs nothing
// more to run while it draws none.
class LazyText {
 public:
  // Implicit: the lambda is written in the call.
  template <std::invocable Make>
  requires(!std::same_as<Make, LazyText>)
      // cppcheck-suppress noExplicitConstructor
      LazyText(const Make& make)
      : make_(static_cast<const void*>(&make)),
        call_([](const void* m) -> std::string { return (*static_cast<const Make*>(m))(); }) {}
  std::string operator()() const { return call_(make_); }

 private:
  const void* make_;
  std::string (*call_)(const void*);
};

class Diagnostics {
 public:
  // `maxMessages` errors and warnings are printed, the rest only counted; 0
  // prints them all.
  Diagnostics(Console& console, std::string scriptName, WarningMode warnings = WarningMode::Show,
              std::size_t maxMessages = 0)
      : console_(console),
        scriptName_(std::move(scriptName)),
        warnings_(warnings),
        maxMessages_(maxMessages) {}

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
  // The same, with the text made only when it is printed: past the cap an
  // error or a warning costs a count, whatever its text would cost.
  void warningAt(std::size_t offset, LazyText text);
  void errorAt(std::size_t offset, LazyText text);
  // "chunkc: note: TEXT": what the run did that the user should know of,
  // neither an error nor a warning (it is not counted).
  void note(std::string_view text);

  // Whether warnings are printed at all: when they are not, callers skip the
  // work of finding and phrasing them.
  bool printsWarnings() const { return warnings_ != WarningMode::Hide; }

  // Every error, shown or not.
  std::size_t errorCount() const { return errorCount_; }
  // The first error's line as printed (past the cap too), without its line
  // break; "" for none.
  const std::string& firstError() const { return firstError_; }
  // Every warning, as a warning or as an error, shown or not.
  std::size_t warningCount() const { return warningCount_; }

  // "chunkc: note: N more errors and N more warnings not shown ...", once,
  // when the cap left any out. The end of a run calls it.
  void reportHidden();

  // Where an offset in the script stands ({0, 0} past the last token), and
  // the same as "LINE:COLUMN" for messages that name another place.
  SourcePosition positionOf(std::size_t offset) const;
  std::string placeOf(std::size_t offset) const;

 private:
  // Whether the cap is reached: later errors and warnings are only counted.
  bool full() const { return maxMessages_ != 0 && shown_ >= maxMessages_; }
  // Counts an error or a warning that the cap leaves out.
  void hideError();
  void hideWarning();
  // "SCRIPT:LINE:COLUMN: SEVERITY: TEXT\n", or "chunkc: ..." with no position.
  std::string lineFor(SourcePosition where, std::string_view severity, std::string_view text) const;

  Console& console_;
  std::string scriptName_;
  WarningMode warnings_;
  const ScriptReader* script_ = nullptr;
  std::size_t maxMessages_;
  std::size_t errorCount_ = 0;
  std::string firstError_;
  std::size_t warningCount_ = 0;
  std::size_t shown_ = 0;  // errors and warnings printed
  std::size_t hiddenErrors_ = 0;
  std::size_t hiddenWarnings_ = 0;
};
