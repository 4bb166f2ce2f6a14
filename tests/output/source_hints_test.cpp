// Hints in the error for a source that cannot be opened: the spelling on
// disk that differs only in letter case, and the script's folder when the
// path is there and not in the current folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

class SourceHints : public test::ScratchTest {};

#ifndef _WIN32
// Windows opens any spelling; elsewhere the one that differs only in case
// is named, whichever parts of the path it differs in. Two spellings that
// match, or none, give no hint.
TEST_F(SourceHints, NameTheOneSpellingThatDiffersInCase) {
  fs::create_directories("Assets/sprites");
  write("Assets/sprites/Idle_0.BMP", "i");
  write("Assets/sprites/two.bin", "1");
  write("Assets/sprites/TWO.bin", "2");
  const auto r = compile(
      "chunk out.chk\n"
      "data a { file Assets\\sprites\\idle_0.bmp ; }\n"
      "data b { file assets\\Sprites\\Idle_0.BMP ; }\n"
      "data c { file Assets\\sprites\\Two.bin ; }\n"
      "data d { file Assets\\sprites\\idle_1.bmp ; }\n"
      "data e { file Assets\\sprites\\Idle_0.BMP ; }\n"
      "}\n");
  EXPECT_EQ(r.err,
            "test.chs:2:43: error: cannot open source 'Assets\\sprites\\idle_0.bmp': No such file "
            "or directory; did you mean 'Assets\\sprites\\Idle_0.BMP'?\n"
            "test.chs:3:43: error: cannot open source 'assets\\Sprites\\Idle_0.BMP': No such file "
            "or directory; did you mean 'Assets\\sprites\\Idle_0.BMP'?\n"
            "test.chs:4:40: error: cannot open source 'Assets\\sprites\\Two.bin': No such file or "
            "directory\n"
            "test.chs:5:43: error: cannot open source 'Assets\\sprites\\idle_1.bmp': No such file "
            "or directory\n");
  EXPECT_EQ(r.status, 1);
}
#endif

// Run from the project's folder, a script in its own folder finds its
// sources only with --sourcedir: said once, at the first source that is
// there.
TEST_F(SourceHints, SayOnceThatThePathIsBesideTheScript) {
  fs::create_directory("game");
  write("game/hero.bmp", "h");
  write("game/jump.wav", "j");
  test::CompileOptions options;
  options.scriptName = "game/game.chs";
  const auto r = test::compileText(
      "chunk out.chk\n"
      "data m { file missing.bin ; }\n"
      "data h { file hero.bmp ; }\n"
      "data j { file jump.wav ; }\n"
      "data k { file game\\hero.bmp ; }\n"
      "}\n",
      options);
  EXPECT_EQ(
      r.err,
      "game/game.chs:2:29: error: cannot open source 'missing.bin': No such file or "
      "directory\n"
      "game/game.chs:3:26: error: cannot open source 'hero.bmp': No such file or directory; "
      "it is beside the script, but paths are taken from the current folder; --sourcedir "
      "DIR takes them from DIR\n"
      "game/game.chs:4:26: error: cannot open source 'jump.wav': No such file or directory\n");

  // Where the script is in the current folder, or --sourcedir is given,
  // there is nothing to say.
  write("game.chs", "");
  options.scriptName = "game.chs";
  const auto here = test::compileText(
      "chunk out.chk data h { file hero.bmp ; } data k { file game\\hero.bmp ; } }\n", options);
  EXPECT_EQ(here.err,
            "game.chs:1:40: error: cannot open source 'hero.bmp': No such file or directory\n");
  options.scriptName = "game/game.chs";
  options.sourceDir = "game";
  const auto given = test::compileText(
      "chunk out.chk data m { file missing.bin ; } data h { file hero.bmp ; } }\n", options);
  EXPECT_EQ(given.err,
            "game/game.chs:1:43: error: cannot open source 'missing.bin': No such file or "
            "directory\n");
}

}  // namespace
