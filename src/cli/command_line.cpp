/*
 * Reads the process's arguments into a CommandLine. parseCommandLine takes options only from the
 * leading arguments that start with "--", and takes each option's value from the argument after
 * it. It stops at "--" or at the first other argument. The two raw-line helpers work on the
 * unsplit line instead: one finds where the arguments begin, and the other steps over a given
 * number of them.
 */
#include "cli/command_line.h"

#include <charconv>
#include <cstring>
#include <string>
#include <utility>

const char* scriptPathFromCommandLine(const char* commandLine) {
  const char* p = commandLine;
  if (*p == '\0') return p;
  // A quoted program name ends only at its closing quote, which the ++ below steps over along with
  // any blanks after it, so `"C:\a b\x.exe"  s.txt` gives "s.txt".
  if (*p == '"') {
    ++p;
    while (*p != '\0' && *p != '"') ++p;
  } else {
    // Only a space ends an unquoted program name, not a TAB.
    ++p;
    while (*p != '\0' && *p != ' ') ++p;
  }
  if (*p == '\0') return p;
  ++p;
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

const char* skipArguments(const char* rest, int count) {
  const char* p = rest;
  for (int i = 0; i < count && *p != '\0'; ++i) {
    bool quoted = false;
    while (*p != '\0' && (quoted || (*p != ' ' && *p != '\t'))) {
      if (*p == '\\') {
        int backslashes = 0;
        while (*p == '\\') {
          ++p;
          ++backslashes;
        }
        // An odd run of backslashes escapes the quote, which is stepped over so it does not toggle
        // quoting. After an even run, the quote is left for the next pass to toggle. So skipping
        // one argument of `a\"b c` gives "c".
        if (*p == '"' && backslashes % 2 == 1) ++p;  // an escaped quote
        continue;
      }
      if (*p == '"') quoted = !quoted;
      ++p;
    }
    while (*p == ' ' || *p == '\t') ++p;
  }
  return p;
}

namespace {

bool startsWithDashes(const char* arg) {
  return arg[0] == '-' && arg[1] == '-';
}

CommandLine usageError(std::string error) {
  CommandLine result;
  result.action = CommandLine::Action::UsageError;
  result.error = std::move(error);
  return result;
}

// Takes the number after --jobs, argv[i], and moves i past it: a whole
// decimal number from 1 to kMaxJobs. Returns the usage error, or nothing.
std::string takeJobs(int argc, const char* const* argv, int& i, bool& given, unsigned& jobs) {
  // The duplicate check comes first, so a second --jobs is reported as given twice even when its
  // number is also bad.
  if (given) return "option '--jobs' given twice";
  const char* text = i < argc ? argv[i] : "";
  const char* end = text + std::strlen(text);
  unsigned value = 0;
  const auto [stop, problem] = std::from_chars(text, end, value);
  // from_chars rejects a missing or empty value, a sign and leading blanks, stop != end rejects
  // trailing text such as "4x", and a value too big for unsigned gives result_out_of_range.
  if (problem != std::errc() || stop != end || value < 1 || value > kMaxJobs)
    return "option '--jobs' needs a number from 1 to " + std::to_string(kMaxJobs);
  jobs = value;
  given = true;
  ++i;
  return {};
}

// The arguments from `first` on, joined with single spaces.
std::string joinArguments(int argc, const char* const* argv, int first) {
  std::string joined;
  for (int i = first; i < argc; ++i) {
    if (i > first) joined.push_back(' ');
    joined.append(argv[i]);
  }
  return joined;
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv) {
  if (argc <= 0) return CommandLine{};
  CommandLine result;
  bool jobsGiven = false;
  int i = 0;
  while (i < argc && startsWithDashes(argv[i])) {
    // i moves past the option before it is compared, so "--" is consumed and the argument after it
    // is the script even if it starts with "--".
    const char* option = argv[i++];
    if (std::strcmp(option, "--") == 0) break;
    if (std::strcmp(option, "--help") == 0) {
      result.action = CommandLine::Action::Help;
      return result;
    }
    if (std::strcmp(option, "--version") == 0) {
      result.action = CommandLine::Action::Version;
      return result;
    }
    if (std::strcmp(option, "--depfile") == 0) {
      // Any argument after --depfile that is not empty is taken as the file name, even one that
      // starts with "--".
      if (i == argc || argv[i][0] == '\0') {
        return usageError("option '--depfile' needs a file name");
      }
      if (!result.depfilePath.empty()) return usageError("option '--depfile' given twice");
      result.depfilePath = argv[i++];
      continue;
    }
    if (std::strcmp(option, "--jobs") == 0) {
      std::string error = takeJobs(argc, argv, i, jobsGiven, result.jobs);
      if (!error.empty()) return usageError(std::move(error));
      continue;
    }
    return usageError(std::string("unknown option '") + option +
                      "' (a script whose name starts with '--' is given after '--')");
  }
  if (i == argc) return usageError("no script given");
  result.action = CommandLine::Action::Compile;
  // This counts every argument the options used, including "--" and option values. For `--jobs 2
  // my file.txt`, i is 2 and scriptPath is "my file.txt".
  result.optionArguments = i;
  result.scriptPath = joinArguments(argc, argv, i);
  return result;
}

const char* usageText() {
  return "usage: chunkc [--depfile FILE] [--jobs N] [--] SCRIPT\n"
         "\n"
         "Packs the files that SCRIPT names into chunk files.\n"
         "A script path with spaces may be given as several arguments.\n"
         "\n"
         "options (only before the script):\n"
         "  --help          show this text and exit\n"
         "  --version       show the version and exit\n"
         "  --depfile FILE  after the run, write the chunk files' "
         "dependencies\n"
         "                  to FILE in Makefile syntax, for make and ninja\n"
         "  --jobs N        read sources with N threads, N - 1 of them ahead of\n"
         "                  the record being written (1 to 64; 1: none; default 4)\n"
         "  --              end of the options\n"
         "\n"
         "Messages go to standard output, errors to standard error.\n"
         "Exit status: 0 when the run reported no error, 1 when it reported "
         "any,\n"
         "2 for a usage error.\n";
}
