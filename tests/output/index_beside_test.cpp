// --index: an index beside each chunk file the run puts in place, from which
// a game's archive opens the chunk file without walking its records; named
// among the run's outputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "chunkfile/archive.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

class IndexBeside : public test::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    write("a.bin", "aaa");
    write("b.bin", "bb");
    write("s.chs", "chunk game.chk data a { file a.bin ; } data b { file b.bin ; } }\n");
  }

  // Opens game.chk as a game does; the payload of the record `id`.
  static std::string payloadFromIndex(const std::string& id) {
    chunkfile::Archive archive;
    std::string error;
    EXPECT_TRUE(archive.open("game.chk", error)) << error;
    EXPECT_TRUE(archive.indexed()) << archive.indexNote();
    const auto record = archive.find(id);
    return record ? std::string(record->payload.begin(), record->payload.end()) : "(none)";
  }
};

TEST_F(IndexBeside, EachRunLeavesAnIndexThatMatches) {
  auto r = test::runChunkc({"--index", "s.chs"}, dir());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "creating chunk file game.chk - \n"
            "a : data a.bin saved. 3 bytes\n"
            "b : data b.bin saved. 2 bytes\n");
  EXPECT_EQ(payloadFromIndex("b"), "bb");

  write("b.bin", "bbbb");
  r = test::runChunkc({"--index", "s.chs"}, dir());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(payloadFromIndex("b"), "bbbb");
  EXPECT_EQ(test::namesIn(dir()),
            (std::vector<std::string>{"a.bin", "b.bin", "game.chk", "game.chk.idx", "s.chs"}));
}

TEST_F(IndexBeside, IsNamedAmongTheOutputs) {
  const auto listed = test::runChunkc({"--list-outputs", "--index", "s.chs"}, dir());
  EXPECT_EQ(listed.out, "game.chk\ngame.chk.idx\n");
  const auto built = test::runChunkc({"--index", "--depfile", "game.d", "s.chs"}, dir());
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_TRUE(read("game.d").starts_with("game.chk game.chk.idx: \\\n")) << read("game.d");
}

// A run that keeps its chunk files on error writes no index either: the old
// pair still match.
TEST_F(IndexBeside, KeptOnErrorLikeItsChunkFile) {
  ASSERT_EQ(test::runChunkc({"--index", "s.chs"}, dir()).status, 0);
  const std::string chunkFile = read("game.chk");
  const std::string index = read("game.chk.idx");
  fs::remove(dir() / "b.bin");
  const auto r = test::runChunkc({"--index", "--keep-on-error", "s.chs"}, dir());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read("game.chk"), chunkFile);
  EXPECT_EQ(read("game.chk.idx"), index);
  EXPECT_EQ(payloadFromIndex("b"), "bb");
}

}  // namespace
