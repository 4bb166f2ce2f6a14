// The bash completions, run in a real bash: they offer every option that
// --help lists, values where an option takes one, and files after the
// script.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// What completing the last of `words` offers, in order, one a line.
std::string complete(const std::string& program, const std::vector<std::string>& words,
                     const fs::path& dir) {
  std::string array = program;
  for (const std::string& word : words) array += " '" + word + "'";
  const std::string script = "source '" + std::string(CHUNKC_COMPLETION_DIR) + "/" + program +
                             ".bash'\nCOMP_WORDS=(" + array +
                             ")\nCOMP_CWORD=" + std::to_string(words.size()) + "\n_" + program +
                             "\nprintf '%s\\n' \"${COMPREPLY[@]}\" | sort\n";
  const auto r = test::runProgram("/bin/bash", {"-c", script}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out == "\n" ? "" : r.out;
}

// The options that a --help text lists: the words at the start of its
// indented lines that begin with a dash.
std::vector<std::string> helpOptions(const std::string& help) {
  std::vector<std::string> options;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string first;
    if (line.starts_with("  ") && words >> first && first.starts_with('-')) {
      options.push_back(first);
    }
  }
  return options;
}

class Completion : public test::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    fs::create_directory("assets");
    write("game.chs", "");
    write("game.chk", "");
  }
};

TEST_F(Completion, OffersEveryOptionOfTheHelp) {
  const struct {
    const char* program;
    std::string help;
  } programs[] = {
      {"chunkc", test::runChunkc({"--help"}, dir()).out},
      {"chunkdump", test::runChunkdump({"--help"}, dir()).out},
  };
  for (const auto& p : programs) {
    const std::string offered = complete(p.program, {"-"}, dir());
    const auto options = helpOptions(p.help);
    EXPECT_GE(options.size(), 5U) << p.program;
    for (const std::string& option : options) {
      EXPECT_NE(offered.find(option + "\n"), std::string::npos) << p.program << " " << option;
    }
  }
}

TEST_F(Completion, ValuesFilesAndFolders) {
  const struct {
    const char* program;
    std::vector<std::string> words;
    const char* offered;
  } cases[] = {
      {"chunkc", {"--list-o"}, "--list-outputs\n"},
      {"chunkc", {"--max-messages", ""}, ""},
      {"chunkc", {"--max-messages", "5", "g"}, "game.chk\ngame.chs\n"},
      {"chunkc", {"--depfile", "game"}, "game.chk\ngame.chs\n"},
      {"chunkc", {"--outdir", ""}, "assets\n"},
      {"chunkc", {"--sourcedir", "a", "g"}, "game.chk\ngame.chs\n"},
      {"chunkc", {"--scan", ""}, "assets\n"},
      {"chunkc", {"--header", "game.c"}, "game.chk\ngame.chs\n"},
      {"chunkc", {"--scan", "assets", "--scan-o"}, "--scan-output\n"},
      // After the script, words are part of its path, never options.
      {"chunkc", {"game.chs", "--"}, ""},
      {"chunkc", {"--", "--"}, ""},
      {"chunkdump", {"--ht"}, "--html\n"},
      {"chunkdump", {"--extract", ""}, "assets\n"},
      {"chunkdump", {"--html", "-o", "game.c"}, "game.chk\ngame.chs\n"},
  };
  for (const auto& c : cases) {
    std::string words;
    for (const std::string& w : c.words) words += w + " ";
    EXPECT_EQ(complete(c.program, c.words, dir()), c.offered) << c.program << " " << words;
  }
}

}  // namespace
