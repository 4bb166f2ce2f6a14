/*
 * Turns a command line into what chunkc should do. A raw Windows line is cut down to the text
 * after the program name. Already split arguments become Help or Version only when that option
 * stands alone; otherwise they are joined into a script path. usageText supplies the text printed
 * for help and usage errors.
 */
#include "compiler/command_line.h"

#include <cstring>

const char* scriptPathFromCommandLine(const char* commandLine) {
  const char* p = commandLine;
  if (*p == '\0') return p;
  if (*p == '"') {
    ++p;
    while (*p != '\0' && *p != '"') ++p;
  } else {
    // Only a space ends an unquoted program name, not a TAB.
    ++p;
    while (*p != '\0' && *p != ' ') ++p;
  }
  if (*p == '\0') return p;
  // Steps over the closing quote or the space. For `"a b" x` the loop stops on the closing quote,
  // this step moves to the blank, and the blank loop lands on x. A quote that is never closed
  // reaches NUL above and gives "".
  ++p;
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

CommandLine parseCommandLine(int argc, const char* const* argv) {
  CommandLine result;
  // No arguments at all leaves the default action, UsageError. A lone option is an option only by
  // itself: `--help x` is compiled as the script "--help x".
  if (argc <= 0) return result;
  if (argc == 1 && std::strcmp(argv[0], "--help") == 0) {
    result.action = CommandLine::Action::Help;
    return result;
  }
  if (argc == 1 && std::strcmp(argv[0], "--version") == 0) {
    result.action = CommandLine::Action::Version;
    return result;
  }
  result.action = CommandLine::Action::Compile;
  for (int i = 0; i < argc; ++i) {
    if (i > 0) result.scriptPath.push_back(' ');
    result.scriptPath.append(argv[i]);
  }
  return result;
}

const char* usageText() {
  return "usage: chunkc SCRIPT\n"
         "\n"
         "Packs the files that SCRIPT names into chunk files.\n"
         "A script path with spaces may be given as several arguments.\n"
         "\n"
         "options:\n"
         "  --help     show this text and exit\n"
         "  --version  show the version and exit\n"
         "\n"
         "Messages go to standard output, errors to standard error.\n"
         "Exit status: 0 when the run reported no error, 1 when it reported any,\n"
         "2 for a usage error.\n";
}
