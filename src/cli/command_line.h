// Taking the script path from the command line.
#pragma once

#include <string>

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

// Threads that read sources when --jobs is not given: see the README's
// Performance section for the measurements behind it.
inline constexpr unsigned kDefaultJobs = 4;
inline constexpr unsigned kMaxJobs = 64;

// How long a watch waits after a change for the files to go quiet before it
// rebuilds, in milliseconds: an editor's save or a tool writing many files
// makes one rebuild, not one per file.
inline constexpr unsigned kDefaultWatchDelay = 100;
inline constexpr unsigned kMaxWatchDelay = 60000;

// What the arguments ask chunkc to do.
struct CommandLine {
  enum class Action { Compile, Help, Version, UsageError };
  // Instead of packing, print the paths a run would open or create.
  enum class Listing { None, Inputs, Outputs };
  Action action = Action::UsageError;
  std::string scriptPath;        // for Compile
  std::string depfilePath;       // for Compile; empty when no depfile is asked for
  unsigned jobs = kDefaultJobs;  // for Compile: threads that read sources
  std::string sourceDir;         // for Compile: where `file` paths are taken from; empty: here
  std::string outDir;            // for Compile: where `chunk` paths are taken from; empty: here
  Listing listing = Listing::None;
  // For Compile: run, then run again whenever an input changes (--watch).
  bool watch = false;
  unsigned watchDelay = kDefaultWatchDelay;  // milliseconds
  std::string error;        // for UsageError: one line, empty when there were no arguments
  int optionArguments = 0;  // for Compile: how many arguments the options took
  // For Compile: --no-warnings, --warnings-as-errors.
  bool noWarnings = false;
  bool warningsAsErrors = false;
};

// Arguments already split (argv without the program name). Options are only
// recognised at the start: --help, --version, --depfile FILE, --sourcedir
// DIR, --outdir DIR, --jobs N, --list-inputs, --list-outputs, --watch,
// --watch-delay MS, --no-warnings,
// --warnings-as-errors (which --no-warnings overrides) and -- (the end of
// the options); any other leading argument that starts with "--" is a usage
// error. The script path is the rest of the arguments joined with
// single spaces, so `chunkc a b` reads "a b".
CommandLine parseCommandLine(int argc, const char* const* argv);

// The text that --help prints (and a usage error, on standard error).
const char* usageText();
