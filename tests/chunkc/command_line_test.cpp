/*
 * Checks the three ways the command line is taken apart: scriptPathFromCommandLine cuts a raw
 * Windows-style command line after the program name, parseCommandLine turns an argument array into
 * an action, a run's options and an error text, and skipArguments finds where the script starts in
 * the raw line after a count of option words. Most tests are tables of cases walked in a loop,
 * with each case named in the failure output. The parse helper feeds argument lists straight in,
 * with no program name in front.
 */
#include "chunkc/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One raw command line and the script path expected to be cut from it.
struct CommandLineCase {
  const char* commandLine;
  const char* scriptPath;
};

// Lets gtest print a failing parameter as its raw line in brackets, so blanks at either end stay
// visible.
std::ostream& operator<<(std::ostream& os, const CommandLineCase& c) {
  return os << '[' << c.commandLine << ']';
}

class RawCommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(RawCommandLine, GivesScriptPath) {
  EXPECT_STREQ(scriptPathFromCommandLine(GetParam().commandLine), GetParam().scriptPath);
}

// Cases are named by their index, because the raw lines hold quotes, blanks and backslashes.
// Trailing blanks and the quotes around a script stay in the path ("prog.exe script.txt  " gives
// "script.txt  "). A quoted program name ends at its closing quote even with no blank after it. A
// line holding only a program name, or an unclosed quote, gives "".
INSTANTIATE_TEST_SUITE_P(
    Cases, RawCommandLine,
    ::testing::Values(CommandLineCase{"prog.exe script.txt", "script.txt"},
                      CommandLineCase{"\"C:\\Program Files\\prog.exe\" script.txt", "script.txt"},
                      CommandLineCase{"prog.exe  \t \t script.txt", "script.txt"},
                      CommandLineCase{"prog.exe script.txt  ", "script.txt  "},
                      CommandLineCase{"prog.exe a b", "a b"},
                      CommandLineCase{"\"prog.exe\"script.txt", "script.txt"},
                      CommandLineCase{"prog.exe \"my script.txt\"", "\"my script.txt\""},
                      // A TAB does not end an unquoted program name.
                      CommandLineCase{"prog.exe\tx y", "y"}, CommandLineCase{"prog.exe", ""},
                      CommandLineCase{"prog.exe ", ""}, CommandLineCase{"\"prog.exe", ""},
                      CommandLineCase{"\"prog.exe\"", ""}, CommandLineCase{"\"\"", ""},
                      CommandLineCase{"\"", ""}, CommandLineCase{"", ""}, CommandLineCase{"p", ""}),
    [](const auto& info) { return std::to_string(info.index); });

// The list is passed as argc and argv without a program name in element 0 and without a trailing
// null pointer. The vector lives only for the call, so every check works on the returned
// CommandLine.
CommandLine parse(std::vector<const char*> args) {
  return parseCommandLine(static_cast<int>(args.size()), args.data());
}

// Separate words are joined with one space, but blanks inside a word are kept: "b  c" stays "b  c"
// in "a b  c d".
TEST(ParseCommandLine, JoinsArgumentsWithSingleSpaces) {
  CommandLine c = parse({"a", "b  c", "d"});
  EXPECT_EQ(c.action, CommandLine::Action::Compile);
  EXPECT_EQ(c.run.scriptPath, "a b  c d");
}

// No arguments at all is a usage error whose error text is empty, unlike every other usage error
// below.
TEST(ParseCommandLine, KnowsHelpVersionAndNoArguments) {
  EXPECT_EQ(parse({}).action, CommandLine::Action::UsageError);
  EXPECT_EQ(parse({}).error, "");
  EXPECT_EQ(parse({"--help"}).action, CommandLine::Action::Help);
  EXPECT_EQ(parse({"--version"}).action, CommandLine::Action::Version);
}

TEST(ParseCommandLine, OptionsOnlyAtTheStart) {
  using Action = CommandLine::Action;
  struct Case {
    std::vector<const char*> args;
    Action action;
    std::string scriptPath;
    std::string depfilePath;
    std::string error;
  };
  // Shared tail of the message for an unknown option, so both cases that expect it match it
  // exactly.
  const std::string unknown = "' (a script whose name starts with '--' is given after '--')";
  // Only words starting with "--" count as options: "-" and "-x" start the script. A value is
  // taken as it is, even "--" ("--depfile -- s.chs" gives depfile "--"). "--depfile=d" is not
  // split at '='. "--help" or "--version" stop the parse before the script is asked for.
  const Case cases[] = {
      {{"s.chs"}, Action::Compile, "s.chs", "", ""},
      {{"--depfile", "out.d", "s.chs"}, Action::Compile, "s.chs", "out.d", ""},
      {{"--depfile", "out.d", "my", "s.chs"}, Action::Compile, "my s.chs", "out.d", ""},
      // After the script, or after "--", everything is part of the path.
      {{"s.chs", "--depfile", "d"}, Action::Compile, "s.chs --depfile d", "", ""},
      {{"s.chs", "--help"}, Action::Compile, "s.chs --help", "", ""},
      {{"--", "--help"}, Action::Compile, "--help", "", ""},
      {{"--depfile", "d", "--", "--x", "y"}, Action::Compile, "--x y", "d", ""},
      {{"--depfile", "--", "s.chs"}, Action::Compile, "s.chs", "--", ""},
      {{"-", "x"}, Action::Compile, "- x", "", ""},
      {{"-x"}, Action::Compile, "-x", "", ""},
      {{"--depfile", "d", "--version"}, Action::Version, "", "d", ""},
      {{"--help", "--bogus"}, Action::Help, "", "", ""},
      {{"--bogus", "s.chs"}, Action::UsageError, "", "", "unknown option '--bogus" + unknown},
      {{"--depfile=d", "s.chs"},
       Action::UsageError,
       "",
       "",
       "unknown option '--depfile=d" + unknown},
      {{"--depfile"}, Action::UsageError, "", "", "option '--depfile' needs a file name"},
      {{"--depfile", "", "s.chs"},
       Action::UsageError,
       "",
       "",
       "option '--depfile' needs a file name"},
      {{"--depfile", "a", "--depfile", "b", "s"},
       Action::UsageError,
       "",
       "",
       "option '--depfile' given twice"},
      {{"--depfile", "d"}, Action::UsageError, "", "", "no script given"},
      {{"--"}, Action::UsageError, "", "", "no script given"},
  };
  // The trace wraps each argument in brackets, so an empty argument shows as "[]", as in
  // [--depfile][][s.chs].
  for (const Case& c : cases) {
    std::string joined;
    for (const char* a : c.args) joined += std::string("[") + a + "]";
    SCOPED_TRACE(joined);
    const CommandLine got = parse(c.args);
    EXPECT_EQ(got.action, c.action);
    // Paths are checked only for a compile. The error text is checked for every case, and a
    // compile expects it to be empty.
    if (got.action == Action::Compile) {
      EXPECT_EQ(got.run.scriptPath, c.scriptPath);
      EXPECT_EQ(got.run.depfilePath, c.depfilePath);
    }
    EXPECT_EQ(got.error, c.error);
  }
}

// optionArguments counts the argument words the options used: one for a flag and two for an option
// with a value, so "--no-warnings --depfile d" gives 3. Of the two warning flags the later one
// wins, and after the script either one is just part of the path.
TEST(ParseCommandLine, WarningOptions) {
  const CommandLine hidden = parse({"--no-warnings", "--depfile", "d", "s.chs"});
  EXPECT_EQ(hidden.action, CommandLine::Action::Compile);
  EXPECT_EQ(hidden.run.warnings, WarningMode::Hide);
  EXPECT_EQ(hidden.optionArguments, 3);

  const CommandLine asErrors = parse({"--warnings-as-errors", "s.chs", "--no-warnings"});
  EXPECT_EQ(asErrors.action, CommandLine::Action::Compile);
  EXPECT_EQ(asErrors.run.warnings, WarningMode::AsErrors);
  EXPECT_EQ(parse({"--warnings-as-errors", "--no-warnings", "s.chs"}).run.warnings,
            WarningMode::Hide);
  EXPECT_EQ(parse({"s.chs"}).run.warnings, WarningMode::Show);
  EXPECT_EQ(asErrors.run.scriptPath, "s.chs --no-warnings");
}

TEST(ParseCommandLine, JobsTakesANumberFromOneToTheLimit) {
  struct Case {
    std::vector<const char*> args;
    unsigned jobs;  // 0: a usage error
  };
  // A jobs value of 0 marks a case that must be a usage error, since 0 is never an accepted count.
  // "08" is read as decimal 8. A sign, a trailing letter, an empty word, a number that overflows
  // and a missing value are all rejected with the same message.
  const Case cases[] = {
      {{"s.chs"}, kDefaultJobs},
      {{"--jobs", "1", "s.chs"}, 1},
      {{"--jobs", "64", "--depfile", "d", "s.chs"}, 64},
      {{"--depfile", "d", "--jobs", "08", "--", "s.chs"}, 8},
      {{"--jobs", "0", "s.chs"}, 0},
      {{"--jobs", "65", "s.chs"}, 0},
      {{"--jobs", "-1", "s.chs"}, 0},
      {{"--jobs", "+2", "s.chs"}, 0},
      {{"--jobs", "2x", "s.chs"}, 0},
      {{"--jobs", "", "s.chs"}, 0},
      {{"--jobs", "99999999999999999999", "s.chs"}, 0},
      {{"--jobs"}, 0},
  };
  for (const Case& c : cases) {
    const CommandLine got = parse(c.args);
    // The jobs value, args[1], labels a failure. For {"s.chs"} it is "".
    const std::string first = c.args.size() > 1 ? c.args[1] : "";
    if (c.jobs == 0) {
      EXPECT_EQ(got.action, CommandLine::Action::UsageError) << first;
      EXPECT_EQ(got.error, "option '--jobs' needs a number from 1 to 64") << first;
    } else {
      EXPECT_EQ(got.action, CommandLine::Action::Compile) << first;
      EXPECT_EQ(got.run.jobs, c.jobs) << first;
      EXPECT_EQ(got.run.scriptPath, "s.chs");
    }
  }
  // Giving an option twice is an error even when both values agree.
  const CommandLine twice = parse({"--jobs", "2", "--jobs", "2", "s.chs"});
  EXPECT_EQ(twice.error, "option '--jobs' given twice");
  // "--" counts as an option argument too: "--jobs 3" gives 2, plus 1 for "--".
  EXPECT_EQ(parse({"--jobs", "3", "--", "x"}).optionArguments, 3);
}

TEST(ParseCommandLine, MaxMessagesTakesANumberFromZero) {
  EXPECT_EQ(parse({"s.chs"}).run.maxMessages, kDefaultMaxMessages);
  EXPECT_EQ(parse({"--max-messages", "0", "s.chs"}).run.maxMessages, 0U);
  EXPECT_EQ(parse({"--max-messages", "1000000", "--", "s.chs"}).run.maxMessages, 1000000U);
  // 1000001 is just past the limit. An empty value is rejected like text.
  for (const char* bad : {"-1", "1000001", "x", ""}) {
    const CommandLine got = parse({"--max-messages", bad, "s.chs"});
    EXPECT_EQ(got.action, CommandLine::Action::UsageError) << bad;
    EXPECT_EQ(got.error, "option '--max-messages' needs a number from 0 to 1000000") << bad;
  }
  EXPECT_EQ(parse({"--max-messages", "1", "--max-messages", "1", "s.chs"}).error,
            "option '--max-messages' given twice");
}

// "--watch" takes no value, so the script still follows the other options. A watch delay of 0 is
// accepted and kept apart from the default.
TEST(ParseCommandLine, WatchGoesWithTheOptionsOfARunButNotWithAListing) {
  const CommandLine watch =
      parse({"--watch", "--depfile", "d", "--sourcedir", "src", "--watch-delay", "250", "s.chs"});
  EXPECT_EQ(watch.action, CommandLine::Action::Compile);
  EXPECT_TRUE(watch.watch);
  EXPECT_EQ(watch.watchDelay, 250U);
  EXPECT_EQ(watch.run.scriptPath, "s.chs");
  EXPECT_EQ(parse({"--watch", "s.chs"}).watchDelay, kDefaultWatchDelay);
  EXPECT_EQ(parse({"--watch-delay", "0", "--watch", "s.chs"}).watchDelay, 0U);

  // The delay range is 0 to 60000, so "60001" and "1s" fail the same way. "--watch-delay" without
  // "--watch" is an error even with a valid number.
  const struct {
    std::vector<const char*> args;
    const char* error;
  } errors[] = {
      {{"--watch", "--list-inputs", "s.chs"},
       "a listing runs once: '--watch' goes without '--list-inputs' and '--list-outputs'"},
      {{"--watch-delay", "100", "s.chs"}, "option '--watch-delay' goes with '--watch'"},
      {{"--watch", "--watch-delay", "60001", "s.chs"},
       "option '--watch-delay' needs a number from 0 to 60000"},
      {{"--watch", "--watch-delay", "1s", "s.chs"},
       "option '--watch-delay' needs a number from 0 to 60000"},
      {{"--watch", "--watch-delay", "1", "--watch-delay", "2", "s.chs"},
       "option '--watch-delay' given twice"},
  };
  for (const auto& c : errors) {
    const CommandLine got = parse(c.args);
    EXPECT_EQ(got.action, CommandLine::Action::UsageError) << c.error;
    EXPECT_EQ(got.error, c.error);
  }
}

// "--scan" takes the folder as its value and then allows no script, even after "--". Only
// "--scan-chunk", "--scan-output" and the warning options may go with it. Any option of a run, on
// either side of it, gives the same message.
TEST(ParseCommandLine, ScanTakesAFolderAndNoScript) {
  const CommandLine scan = parse(
      {"--warnings-as-errors", "--scan", "art", "--scan-chunk", "g.chk", "--scan-output", "g.chs"});
  EXPECT_EQ(scan.action, CommandLine::Action::Scan);
  EXPECT_EQ(scan.scan.folder, "art");
  EXPECT_EQ(scan.scan.chunkFile, "g.chk");
  EXPECT_EQ(scan.scan.scriptFile, "g.chs");
  EXPECT_EQ(scan.run.warnings, WarningMode::AsErrors);
  // An output option that is not given stays empty.
  EXPECT_EQ(parse({"--scan", "art"}).scan.chunkFile, "");

  // "--index" is a flag, so "s.chs" after it is the script. In the last error case below,
  // "--header" takes "s.chs" as its value and no script is left.
  const CommandLine header = parse({"--header", "assets.h", "--index", "s.chs"});
  EXPECT_EQ(header.action, CommandLine::Action::Compile);
  EXPECT_EQ(header.run.headerPath, "assets.h");

  const std::string alone =
      "'--scan' goes only with '--scan-chunk', '--scan-output' and the warning options";
  const struct {
    std::vector<const char*> args;
    std::string error;
  } errors[] = {
      {{"--scan", "art", "s.chs"}, "'--scan' takes no script: the folder is its argument"},
      {{"--scan", "art", "--", "s.chs"}, "'--scan' takes no script: the folder is its argument"},
      {{"--scan"}, "option '--scan' needs a folder"},
      {{"--scan", "a", "--scan", "b"}, "option '--scan' given twice"},
      {{"--scan", "art", "--depfile", "d"}, alone},
      {{"--header", "h.h", "--scan", "art"}, alone},
      {{"--scan", "art", "--list-outputs"}, alone},
      {{"--jobs", "2", "--scan", "art"}, alone},
      {{"--scan-chunk", "g.chk", "s.chs"},
       "options '--scan-chunk' and '--scan-output' go with '--scan'"},
      {{"--scan-output", "g.chs", "s.chs"},
       "options '--scan-chunk' and '--scan-output' go with '--scan'"},
      {{"--header", "s.chs"}, "no script given"},
  };
  for (const auto& c : errors) {
    const CommandLine got = parse(c.args);
    EXPECT_EQ(got.action, CommandLine::Action::UsageError) << c.error;
    EXPECT_EQ(got.error, c.error);
  }
}

// On Windows the script path is the raw command line after the program name
// and what the options took, verbatim.
TEST(SkipArguments, EndsEachArgumentWhereTheRuntimeSplitsIt) {
  // A raw line after the program name, how many argument words to skip, and what must be left.
  struct Case {
    const char* rest;
    int count;
    const char* left;
  };
  // Runs of blanks between words are skipped, but a blank after the script is kept. A quote inside
  // a word joins blanks into it ("my\" \"deps.d" is one word). Two backslashes before a quote
  // still let it open a quoted part. Asking to skip more words than the line has leaves "".
  const Case cases[] = {
      {"s.chs", 0, "s.chs"},
      {"--depfile out.d s.chs", 2, "s.chs"},
      {"--depfile  \t out.d \t \"my s.chs\" ", 2, "\"my s.chs\" "},
      {"--depfile \"my deps.d\" s.chs", 2, "s.chs"},
      {"--depfile my\" \"deps.d s.chs", 2, "s.chs"},
      // A quote after an odd number of backslashes is a quote character.
      {"--depfile \"a\\\" b\" s.chs", 2, "s.chs"},
      {"--depfile a\\\\\" b\" s.chs", 2, "s.chs"},
      {"-- --x y", 1, "--x y"},
      {"--depfile", 2, ""},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(skipArguments(c.rest, c.count), c.left) << c.rest;
  }
  // These counts match skipArguments above: with no options nothing is skipped, and "--depfile d
  // --" is three words.
  EXPECT_EQ(parse({"s.chs"}).optionArguments, 0);
  EXPECT_EQ(parse({"--depfile", "d", "--", "x", "y"}).optionArguments, 3);
}

}  // namespace
