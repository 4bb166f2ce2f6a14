/*
 * Tests the two ways the compiler gets its script path. scriptPathFromCommandLine takes one raw
 * command-line string, skips the program name and the blanks after it, and returns the rest
 * unchanged. parseCommandLine takes the argument list, joins the arguments into a path, or picks
 * an action for help, version or no arguments. The raw cases run as a parameterized suite.
 */
#include "compiler/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CommandLineCase {
  const char* commandLine;
  const char* scriptPath;
};

// Lets gtest print a failing case as its bracketed command line.
std::ostream& operator<<(std::ostream& os, const CommandLineCase& c) {
  return os << '[' << c.commandLine << ']';
}

class RawCommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(RawCommandLine, GivesScriptPath) {
  EXPECT_STREQ(scriptPathFromCommandLine(GetParam().commandLine), GetParam().scriptPath);
}

// After the program name, which is either quoted or ends at a space, blanks and tabs are skipped
// and the rest is returned whole, with trailing blanks and quotes kept. A name with nothing after
// it, including an unclosed quote, gives "". The lambda names each case by its index.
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

// The vector holds the arguments only, with no program name in front, so {} means zero arguments.
CommandLine parse(std::vector<const char*> args) {
  return parseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(ParseCommandLine, JoinsArgumentsWithSingleSpaces) {
  CommandLine c = parse({"a", "b  c", "d"});
  EXPECT_EQ(c.action, CommandLine::Action::Compile);
  // The arguments are joined with one space each, while the spaces inside an argument stay as they
  // are.
  EXPECT_EQ(c.scriptPath, "a b  c d");
}

TEST(ParseCommandLine, KnowsHelpVersionAndNoArguments) {
  EXPECT_EQ(parse({}).action, CommandLine::Action::UsageError);
  EXPECT_EQ(parse({"--help"}).action, CommandLine::Action::Help);
  EXPECT_EQ(parse({"--version"}).action, CommandLine::Action::Version);
}

}  // namespace
