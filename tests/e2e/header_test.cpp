// chunkc --header: a C++ header that names every record of the run, which a
// program compiled against it finds each record by; a stale header is
// reported by the archive; the header is written only when it changes and
// only after a run without errors, and is named among the outputs.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

class Header : public test::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    fs::create_directories(dir() / "art" / "sprites");
    write("art/sprites/hero.bmp", "hero-v1");
    write("art/jump.wav", "jump-v1");
    write("art/level.dat", "level-v1");
    write("game.chs",
          "chunk game.chk {\n"
          "  picture sprites\\hero { file art\\sprites\\hero.bmp ; }\n"
          "  wave jump { file art\\jump.wav ; }\n"
          "  data \"level 1\" { file art\\level.dat ; }\n"
          "  data class { file art\\level.dat ; }\n"
          "}\n");
  }

  // Sets the header's time an hour back; what it was set to.
  fs::file_time_type ageHeader() {
    const auto past = fs::last_write_time(dir() / "game.h") - std::chrono::hours(1);
    fs::last_write_time(dir() / "game.h", past);
    return past;
  }
};

#ifndef _WIN32
// Splits compiler flags given as one text.
std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> split;
  for (std::string word; in >> word;) split.push_back(word);
  return split;
}

// A program compiled against the header with the build's compiler, in GNU
// mode (where `linux` and `unix` are macros) with warnings as errors: it
// finds every record by its constant and prints it, or prints why not.
TEST_F(Header, AProgramFindsEachRecordByItsConstant) {
  ASSERT_EQ(test::runChunkc({"--header", "game.h", "game.chs"}, dir()).status, 0);
  write("game.cpp",
        "#include \"game.h\"\n"
        "#include <chunkfile/archive.h>\n"
        "#include <cstdio>\n"
        "int main() {\n"
        "  chunkfile::Archive archive;\n"
        "  std::string error;\n"
        "  if (!archive.open(\"game.chk\", error)) return 2;\n"
        "  for (const chunkfile::RecordName& name : {game::sprites::hero, game::jump,\n"
        "                                            game::level_1, game::class_}) {\n"
        "    const auto record = archive.find(name, error);\n"
        "    if (!record) { std::printf(\"%s\\n\", error.c_str()); continue; }\n"
        "    std::printf(\"%zu %.*s %.*s\\n\", record->index, int(record->id.size()),\n"
        "                record->id.data(), int(record->payload.size()),\n"
        "                reinterpret_cast<const char*>(record->payload.data()));\n"
        "  }\n"
        "}\n");
  std::vector<std::string> args = words(CHUNKC_CXX_FLAGS);
  const std::string includes = std::string("-I") + CHUNKC_SOURCE_DIR + "/src";
  const std::vector<std::string> more = {"-std=gnu++20", "-Wall",  "-Wextra",  "-Wpedantic",
                                         "-Werror",      includes, "game.cpp", CHUNKFILE_LIBRARY,
                                         "-o",           "game"};
  args.insert(args.end(), more.begin(), more.end());
  const auto compiled = test::runProgram(CHUNKC_CXX_COMPILER, args, dir());
  ASSERT_EQ(compiled.status, 0) << compiled.err;
  auto run = test::runProgram((dir() / "game").string(), {}, dir());
  EXPECT_EQ(run.out,
            "0 sprites\\hero hero-v1\n"
            "1 jump jump-v1\n"
            "2 level 1 level-v1\n"
            "3 class level-v1\n");

  // Packed again without the header: a record moved, another gone. The
  // program still holds the old constants and is told, not misled.
  write("game.chs",
        "chunk game.chk {\n"
        "  wave jump { file art\\jump.wav ; }\n"
        "  picture sprites\\hero { file art\\sprites\\hero.bmp ; }\n"
        "  data \"level 1\" { file art\\level.dat ; }\n"
        "}\n");
  ASSERT_EQ(test::runChunkc({"game.chs"}, dir()).status, 0);
  run = test::runProgram((dir() / "game").string(), {}, dir());
  const std::string stale = ": the header that names it is stale for this chunk file\n";
  EXPECT_EQ(run.out, "game.chk: record 0 is 'jump' (wave), not 'sprites\\hero' (picture)" + stale +
                         "game.chk: record 1 is 'sprites\\hero' (picture), not 'jump' (wave)" +
                         stale + "2 level 1 level-v1\n" +
                         "game.chk: no record 3 for 'class' (data) (it has 3)" + stale);
}
#endif

// A repack that keeps the ids leaves the header as it is, time and all, so
// that nothing that includes it is compiled again; new ids rewrite it.
TEST_F(Header, IsWrittenOnlyWhenItsTextChanges) {
  ASSERT_EQ(test::runChunkc({"--header", "game.h", "game.chs"}, dir()).status, 0);
  const std::string first = read("game.h");
  auto past = ageHeader();
  write("art/jump.wav", "jump-v2, longer");
  auto r = test::runChunkc({"--header", "game.h", "game.chs"}, dir());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(fs::last_write_time(dir() / "game.h"), past);
  EXPECT_EQ(read("game.h"), first);

  write("game.chs", read("game.chs") + "chunk more.chk { data extra { file art\\level.dat ; } }\n");
  r = test::runChunkc({"--header", "game.h", "game.chs"}, dir());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(fs::last_write_time(dir() / "game.h"), past);
  EXPECT_NE(read("game.h").find("namespace more {\ninline constexpr ::chunkfile::RecordName "
                                "extra{\"extra\", ::chunkfile::RecordKind::Data, 0};\n"),
            std::string::npos)
      << read("game.h");

  // A run that reports an error leaves it as it was.
  past = ageHeader();
  const std::string before = read("game.h");
  fs::remove(dir() / "art/jump.wav");
  r = test::runChunkc({"--header", "game.h", "game.chs"}, dir());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("chunkc: note: the header 'game.h' is left as it was, as the run "
                       "reported errors\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(read("game.h"), before);
  EXPECT_EQ(fs::last_write_time(dir() / "game.h"), past);
}

TEST_F(Header, IsNamedAmongTheOutputs) {
  const auto listed =
      test::runChunkc({"--list-outputs", "--index", "--header", "game.h", "game.chs"}, dir());
  EXPECT_EQ(listed.out, "game.chk\ngame.chk.idx\ngame.h\n");
  EXPECT_FALSE(fs::exists(dir() / "game.h"));
  const auto built =
      test::runChunkc({"--header", "game.h", "--depfile", "game.d", "game.chs"}, dir());
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_TRUE(read("game.d").starts_with("game.chk game.h: \\\n")) << read("game.d");
}

TEST_F(Header, WarnsAtTheRecordWhoseNameIsTakenAndRefusesARunFile) {
  write("dup.chs",
        "chunk dup.chk {\n  data hero-1 { file art\\level.dat ; }\n"
        "  data hero_1 { file art\\level.dat ; }\n}\n");
  auto r = test::runChunkc({"--header", "dup.h", "dup.chs"}, dir());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "dup.chs:3:38: warning: the id 'hero_1' is dup::hero_1_2 in the header, as "
            "dup::hero_1 names the id 'hero-1'\n");
  r = test::runChunkc({"--warnings-as-errors", "--header", "dup.h", "dup.chs"}, dir());
  EXPECT_EQ(r.status, 1);

  r = test::runChunkc({"--header", "art/level.dat", "game.chs"}, dir());
  EXPECT_EQ(r.status, 1);
  const std::string source = std::string("art") + char(fs::path::preferred_separator) + "level.dat";
  EXPECT_EQ(r.err, "chunkc: error: cannot write the header 'art/level.dat': it is '" + source +
                       "', which the run reads or writes\n");
  EXPECT_EQ(read("art/level.dat"), "level-v1");
}

}  // namespace
