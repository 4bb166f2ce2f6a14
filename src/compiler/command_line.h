// Taking the script path from the command line.
#pragma once

#include <string>

// The script path within a raw command line as Windows hands it over: the
// rest of the line after the program name and the blanks that follow it,
// verbatim (quotes and trailing blanks included). Never reads beyond the
// terminating NUL: a line with nothing after the program name gives "".
const char* scriptPathFromCommandLine(const char* commandLine);

// What the arguments ask chunkc to do.
struct CommandLine {
  enum class Action { Compile, Help, Version, UsageError };
  Action action = Action::UsageError;
  std::string scriptPath;  // for Compile
};

// Arguments already split (argv without the program name): the script path
// is all of them joined with single spaces, so `chunkc a b` reads "a b".
CommandLine parseCommandLine(int argc, const char* const* argv);

// The text that --help prints (and a usage error, on standard error).
const char* usageText();
