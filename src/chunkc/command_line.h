// chunkc's command line: the options, and the script path as the system
// handed it over.
#pragma once

#include <string>

#include "chunkc/run_options.h"
#include "scan/scan_script.h"

// The script path within a raw command line as Windows hands it over: the
// rest of the line after the program name and the blanks that follow it,
// verbatim (quotes and trailing blanks included). Never reads beyond the
// terminating NUL: a line with nothing after the program name gives "".
const char* scriptPathFromCommandLine(const char* commandLine);

// The text after the first `count` arguments of a raw command line's rest
// (as scriptPathFromCommandLine gives it) and the blanks after them. The
// arguments end as the C runtime splits them: at a blank outside double
// quotes, where a quote after an odd number of backslashes is no quote.
const char* skipArguments(const char* rest, int count);

// How long a watch waits after a change for the files to go quiet before it
// rebuilds, in milliseconds: an editor's save or a tool writing many files
// makes one rebuild, not one per file.
inline constexpr unsigned kDefaultWatchDelay = 100;
inline constexpr unsigned kMaxWatchDelay = 60000;

// What the arguments ask chunkc to do.
struct CommandLine {
  enum class Action { Compile, Help, Version, UsageError, Scan };
  Action action = Action::UsageError;
  RunOptions run;    // for Compile (its warning mode for Scan too)
  ScanRequest scan;  // for Scan: --scan DIR, --scan-chunk FILE, --scan-output FILE
  // For Compile: run, then run again whenever an input changes (--watch).
  bool watch = false;
  unsigned watchDelay = kDefaultWatchDelay;  // milliseconds
  std::string error;        // for UsageError: one line, empty when there were no arguments
  int optionArguments = 0;  // for Compile: how many arguments the options took
};

// Arguments already split (argv without the program name). Options are only
// recognised at the start: --help, --version, --depfile FILE, --sourcedir
// DIR, --outdir DIR, --jobs N, --list-inputs, --list-outputs, --watch,
// --watch-delay MS, --keep-on-error, --index, --quiet, --header FILE,
// --no-warnings, --warnings-as-errors (which --no-warnings overrides),
// --max-messages N and -- (the end of the options); any other leading
// argument that starts with "--" is a usage
// error. The script path is the rest of the arguments joined with
// single spaces, so `chunkc a b` reads "a b". --scan DIR (with --scan-chunk
// FILE, --scan-output FILE and the warning options alone) takes no script.
CommandLine parseCommandLine(int argc, const char* const* argv);

// The text that --help prints (and a usage error, on standard error).
const char* usageText();
