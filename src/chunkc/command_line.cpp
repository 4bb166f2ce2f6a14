/*
 * Turns a program's arguments into a CommandLine. parseCommandLine reads leading options one at a
 * time through takeOption, which fills the RunOptions and the scan settings and records in an
 * OptionsGiven which numbered and warning options were seen. Once the options end, it settles the
 * warning mode and checks which options may go together. A --scan run must have no script, and a
 * compile run joins the remaining arguments into the script path. The two helpers at the top work
 * on a raw, unsplit command line string instead: one skips the program name and one skips a number
 * of arguments.
 */
#include "chunkc/command_line.h"

#include <charconv>
#include <cstring>
#include <string>
#include <utility>

// Points past the program name and the blanks after it, at the first argument, or at the NUL when
// there is none. Example: for "\"x y.exe\"  s.txt" the name ends at the closing quote, so the
// result is "s.txt".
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
  // Steps over the closing quote or the space that ended the name.
  ++p;
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

// Skips up to `count` arguments and the blanks after each one, and stops early at the NUL. Inside
// quotes, blanks do not end an argument.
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
        // An odd run of backslashes makes the quote after it literal, so the quote does not toggle
        // `quoted`. After an even run the quote toggles as usual, on the next pass. Example: in
        // a\"b c the first argument ends at the space before c.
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

// When arg[0] is not '-', the && stops the check, so an empty argument is never read past its NUL.
bool startsWithDashes(const char* arg) {
  return arg[0] == '-' && arg[1] == '-';
}

CommandLine usageError(std::string error) {
  CommandLine result;
  result.action = CommandLine::Action::UsageError;
  result.error = std::move(error);
  return result;
}

// Takes the value of `option` from argv[i] into `value`; false with `error`
// when it is missing, empty or given a second time.
bool takeValue(const char* option, const char* what, int argc, const char* const* argv, int& i,
               std::string& value, std::string& error) {
  // An empty argument counts as a missing value. This keeps an empty `value` meaning "not given
  // yet", which the check below relies on.
  if (i == argc || argv[i][0] == '\0') {
    error = std::string("option '") + option + "' needs " + what;
    return false;
  }
  if (!value.empty()) {
    error = std::string("option '") + option + "' given twice";
    return false;
  }
  // Moves i past the value, so the caller's loop resumes at the next argument.
  value = argv[i++];
  return true;
}

// Takes the number after `option`, argv[i], into `number` and moves i past
// it: a whole decimal number from `least` to `most`. False with `error`
// when it is not one, or was given before.
bool takeNumber(const char* option, unsigned least, unsigned most, int argc,
                const char* const* argv, int& i, bool& given, unsigned& number,
                std::string& error) {
  if (given) {
    error = std::string("option '") + option + "' given twice";
    return false;
  }
  // A missing argument is parsed as "", which from_chars rejects.
  const char* text = i < argc ? argv[i] : "";
  const char* end = text + std::strlen(text);
  unsigned value = 0;
  // from_chars on an unsigned type takes no sign or leading blanks. stop != end rejects trailing
  // bytes, so "12x" fails at 'x', and "--jobs 0" fails because least is 1.
  const auto [stop, problem] = std::from_chars(text, end, value);
  if (problem != std::errc() || stop != end || value < least || value > most) {
    error = std::string("option '") + option + "' needs a number from " + std::to_string(least) +
            " to " + std::to_string(most);
    return false;
  }
  number = value;
  given = true;
  ++i;
  return true;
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

// What the options said so far, beyond the command line itself: which
// options with a number were given already, and the warning options, which
// set the warning mode together.
struct OptionsGiven {
  // Each numbered option has its own flag, because 0 is a valid value for some of them and so
  // cannot mean "not given".
  bool jobs = false;
  bool watchDelay = false;
  bool maxMessages = false;
  // These two are kept apart here and combined only after all options are read, so their order on
  // the command line does not matter.
  bool noWarnings = false;
  bool warningsAsErrors = false;
  bool scan = false;
};

// Takes one leading option other than --, --help and --version, with the
// value it needs from argv[i] on; false with `error` for a usage error.
bool takeOption(const char* option, int argc, const char* const* argv, int& i, OptionsGiven& given,
                CommandLine& result, std::string& error) {
  // Each option arrives with i already past it, so a value or number is read from argv[i].
  RunOptions& run = result.run;
  if (std::strcmp(option, "--depfile") == 0)
    return takeValue(option, "a file name", argc, argv, i, run.depfilePath, error);
  if (std::strcmp(option, "--sourcedir") == 0)
    return takeValue(option, "a folder", argc, argv, i, run.sourceDir, error);
  if (std::strcmp(option, "--outdir") == 0)
    return takeValue(option, "a folder", argc, argv, i, run.outDir, error);
  if (std::strcmp(option, "--jobs") == 0)
    return takeNumber(option, 1, kMaxJobs, argc, argv, i, given.jobs, run.jobs, error);
  if (std::strcmp(option, "--watch-delay") == 0)
    return takeNumber(option, 0, kMaxWatchDelay, argc, argv, i, given.watchDelay, result.watchDelay,
                      error);
  if (std::strcmp(option, "--max-messages") == 0)
    return takeNumber(option, 0, kMostMaxMessages, argc, argv, i, given.maxMessages,
                      run.maxMessages, error);
  // Flag options may repeat without error. Only the two listing options refuse a second one.
  if (std::strcmp(option, "--watch") == 0) {
    result.watch = true;
    return true;
  }
  if (std::strcmp(option, "--keep-on-error") == 0) {
    run.keepOnError = true;
    return true;
  }
  if (std::strcmp(option, "--index") == 0) {
    run.writeIndex = true;
    return true;
  }
  if (std::strcmp(option, "--header") == 0)
    return takeValue(option, "a file name", argc, argv, i, run.headerPath, error);
  if (std::strcmp(option, "--scan") == 0) {
    // This is set before the value is taken, but a failed take ends the parse with a usage error
    // anyway.
    given.scan = true;
    return takeValue(option, "a folder", argc, argv, i, result.scan.folder, error);
  }
  if (std::strcmp(option, "--scan-chunk") == 0)
    return takeValue(option, "a file name", argc, argv, i, result.scan.chunkFile, error);
  if (std::strcmp(option, "--scan-output") == 0)
    return takeValue(option, "a file name", argc, argv, i, result.scan.scriptFile, error);
  if (std::strcmp(option, "--list-inputs") == 0 || std::strcmp(option, "--list-outputs") == 0) {
    if (run.listing != RunOptions::Listing::None) {
      error = "options '--list-inputs' and '--list-outputs' go one at a time";
      return false;
    }
    // Index 7 is the first byte after "--list-": 'i' in "--list-inputs" and 'o' in
    // "--list-outputs".
    run.listing = option[7] == 'i' ? RunOptions::Listing::Inputs : RunOptions::Listing::Outputs;
    return true;
  }
  if (std::strcmp(option, "--quiet") == 0) {
    run.quiet = true;
    return true;
  }
  if (std::strcmp(option, "--no-warnings") == 0) {
    given.noWarnings = true;
    return true;
  }
  if (std::strcmp(option, "--warnings-as-errors") == 0) {
    given.warningsAsErrors = true;
    return true;
  }
  error = std::string("unknown option '") + option +
          "' (a script whose name starts with '--' is given after '--')";
  return false;
}

// Whether any option of a run that packs was given.
bool packingOptionGiven(const CommandLine& result, const OptionsGiven& given) {
  // --quiet, --max-messages and the warning options are not counted here, so they may go with
  // --scan.
  const RunOptions& run = result.run;
  return !run.depfilePath.empty() || !run.sourceDir.empty() || !run.outDir.empty() || given.jobs ||
         run.listing != RunOptions::Listing::None || result.watch || given.watchDelay ||
         run.keepOnError || run.writeIndex || !run.headerPath.empty();
}

// --scan DIR: what goes with it, and no script.
CommandLine scanOrUsageError(CommandLine result, const OptionsGiven& given, bool scriptGiven) {
  // `result` is taken by value, so the Scan action is set on the caller's moved-in copy.
  if (scriptGiven) return usageError("'--scan' takes no script: the folder is its argument");
  if (packingOptionGiven(result, given))
    return usageError(
        "'--scan' goes only with '--scan-chunk', '--scan-output' and the warning options");
  result.action = CommandLine::Action::Scan;
  return result;
}

}  // namespace

// Parsing starts at argv[0], so argv holds the arguments alone, without the program name.
CommandLine parseCommandLine(int argc, const char* const* argv) {
  // A default CommandLine is returned without any option being read.
  if (argc <= 0) return CommandLine{};
  CommandLine result;
  OptionsGiven given;
  int i = 0;
  // Options are read only up to the first argument that does not start with "--". A single "-"
  // therefore starts the script path.
  while (i < argc && startsWithDashes(argv[i])) {
    const char* option = argv[i++];
    // The "--" is already consumed by i++, so it never becomes part of the script path.
    if (std::strcmp(option, "--") == 0) break;
    // --help and --version return at once. Usage errors in options before them still win, but
    // options after them are never checked.
    if (std::strcmp(option, "--help") == 0) {
      result.action = CommandLine::Action::Help;
      return result;
    }
    if (std::strcmp(option, "--version") == 0) {
      result.action = CommandLine::Action::Version;
      return result;
    }
    std::string error;
    if (!takeOption(option, argc, argv, i, given, result, error)) return usageError(error);
  }
  RunOptions& run = result.run;
  // --no-warnings wins over --warnings-as-errors: then there are none.
  run.warnings = given.noWarnings         ? WarningMode::Hide
                 : given.warningsAsErrors ? WarningMode::AsErrors
                                          : WarningMode::Show;
  // i != argc means some argument remains after the options, and --scan treats that as a script.
  if (given.scan) return scanOrUsageError(std::move(result), given, i != argc);
  if (!result.scan.chunkFile.empty() || !result.scan.scriptFile.empty())
    return usageError("options '--scan-chunk' and '--scan-output' go with '--scan'");
  if (i == argc) return usageError("no script given");
  if (result.watch && run.listing != RunOptions::Listing::None)
    return usageError(
        "a listing runs once: '--watch' goes without '--list-inputs' and "
        "'--list-outputs'");
  if (given.watchDelay && !result.watch)
    return usageError("option '--watch-delay' goes with '--watch'");
  if (run.listing != RunOptions::Listing::None && !run.depfilePath.empty())
    return usageError(
        "a listing writes no depfile: '--depfile' goes without '--list-inputs' and "
        "'--list-outputs'");
  // optionArguments counts every argument that options took, including "--".
  result.action = CommandLine::Action::Compile;
  result.optionArguments = i;
  // Example: arguments "my" and "file.txt" give the path "my file.txt". A run of spaces inside the
  // original path comes back as one space.
  run.scriptPath = joinArguments(argc, argv, i);
  return result;
}

// The string is a literal, so the returned pointer stays valid for the whole program.
const char* usageText() {
  return "usage: chunkc [OPTION]... [--] SCRIPT\n"
         "       chunkc --scan DIR [--scan-chunk FILE] [--scan-output FILE]\n"
         "\n"
         "Packs the files that SCRIPT names into chunk files.\n"
         "A script path with spaces may be given as several arguments.\n"
         "\n"
         "options (only before the script):\n"
         "  --help            show this text and exit\n"
         "  --version         show the version and exit\n"
         "  --depfile FILE    after the run, write the chunk files' dependencies\n"
         "                    to FILE in Makefile syntax, for make and ninja\n"
         "  --sourcedir DIR   take the script's source paths relative to DIR\n"
         "  --outdir DIR      take the script's chunk file paths relative to DIR\n"
         "  --jobs N          read sources with N threads, N - 1 of them ahead of\n"
         "                    the record being written (1 to 64; 1: none; default 4)\n"
         "  --list-inputs     write nothing; print each source a run would open\n"
         "  --list-outputs    write nothing; print each chunk file a run would create\n"
         "  --watch           run, then run again whenever the script or a source it\n"
         "                    opened or tried changes, until interrupted\n"
         "  --watch-delay MS  with --watch: wait until the files have been quiet for\n"
         "                    MS milliseconds before running again (default 100)\n"
         "  --keep-on-error   when the run reports an error, replace no chunk file:\n"
         "                    each keeps its last good bytes (always so with --watch)\n"
         "  --index           write an index beside each chunk file (NAME.idx), from\n"
         "                    which a game opens a large chunk file faster\n"
         "  --quiet           print no 'creating chunk file' and 'saved' lines\n"
         "  --header FILE     write a C++ header naming every record of the run's\n"
         "                    chunk files as a constant (rewritten only when it changes)\n"
         "  --scan DIR        pack nothing; print a script that packs every file\n"
         "                    under DIR into DIR.chk, sorted by path\n"
         "  --scan-chunk FILE with --scan: the chunk file the script creates\n"
         "  --scan-output FILE\n"
         "                    with --scan: write the script to FILE (rewritten only\n"
         "                    when it changes) instead of standard output\n"
         "  --no-warnings     print no warnings\n"
         "  --warnings-as-errors\n"
         "                    print warnings as errors, which make the exit status 1\n"
         "                    (--no-warnings wins: then there are none)\n"
         "  --max-messages N  print the first N errors and warnings, then one line\n"
         "                    that counts the rest (0: all; default 20)\n"
         "  --                end of the options\n"
         "\n"
         "Messages go to standard output, errors and warnings (likely mistakes in\n"
         "the script, which change nothing) to standard error.\n"
         "Exit status: 0 when the run reported no error, 1 when it reported any,\n"
         "2 for a usage error.\n";
}
