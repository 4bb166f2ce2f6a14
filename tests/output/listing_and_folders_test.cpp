// --list-inputs and --list-outputs, which print what a run would open and
// create, and --sourcedir and --outdir, which move where it looks and writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// A path as a script writes it: backslashes between folders.
std::string scriptForm(const fs::path& path) {
  std::string text = path.string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

// Lines of paths as this system's chunkc prints them: its own separator.
std::string native(std::string lines) {
#ifdef _WIN32
  std::replace(lines.begin(), lines.end(), '/', '\\');
#endif
  return lines;
}

// What a folder holds, every file with its bytes, in name order.
std::vector<std::string> contents(const fs::path& dir) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(entry.path(), dir).generic_string();
    files.push_back(entry.is_regular_file() ? name + "=" + test::readFile(entry.path()) : name);
  }
  std::sort(files.begin(), files.end());
  return files;
}

class Listing : public test::ScratchTest {};

// Each path once, in first-use order, as the run would open it; the
// retried source and the carried-over path are one input each, and every
// try counts as if it succeeded (a record with no source yet lists none and
// prints nothing). Nothing is created or written.
TEST_F(Listing, PrintsWhatARunWouldOpenOrCreateAndTouchesNothing) {
  write("s.chs",
        "chunk out.chk\n"
        "data none { }\n"
        "data a { file a.bin ; }\n"
        "data b { }\n"
        "data m { file sub\\missing.bin ; }\n"
        "}\n"
        "chunk two\\second.chk\n"
        "picture p { file \"b c.bin\" ; }\n"
        "data q { file a.bin ; }\n"
        "}\n");
  const auto before = contents(dir());
  auto r = test::runChunkc({"--list-inputs", "s.chs"}, dir());
  EXPECT_EQ(r.out, native("a.bin\nsub/missing.bin\nb c.bin\n"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  r = test::runChunkc({"--list-outputs", "s.chs"}, dir());
  EXPECT_EQ(r.out, native("out.chk\ntwo/second.chk\n"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(contents(dir()), before);

  // Under --sourcedir and --outdir, the paths a run would really use.
  r = test::runChunkc({"--sourcedir", "in", "--list-inputs", "s.chs"}, dir());
  EXPECT_EQ(r.out, native("in/a.bin\nin/sub/missing.bin\nin/b c.bin\n"));
  r = test::runChunkc({"--list-outputs", "--outdir", "build", "s.chs"}, dir());
  EXPECT_EQ(r.out, native("build/out.chk\nbuild/two/second.chk\n"));
}

TEST_F(Listing, ScriptThatCannotBeReadAndPathsThatCannotBeListed) {
  auto r = test::runChunkc({"--list-inputs", "missing.chs"}, dir());
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "chunkc: error: cannot read script 'missing.chs': No such file or directory\n");
  EXPECT_EQ(r.status, 1);

  write("s.chs", "chunk out.chk data a file \"line\nbreak\" } data b file b.bin } }\n");
  r = test::runChunkc({"--list-inputs", "s.chs"}, dir());
  EXPECT_EQ(r.out, "b.bin\n");
  EXPECT_EQ(r.err, "chunkc: error: cannot list 'line\\nbreak': it holds a line break\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(Listing, UsageErrors) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--list-inputs", "--list-outputs", "s.chs"},
       "options '--list-inputs' and '--list-outputs' go one at a time"},
      {{"--list-inputs", "--depfile", "d", "s.chs"},
       "a listing writes no depfile: '--depfile' goes without '--list-inputs' and "
       "'--list-outputs'"},
      {{"--sourcedir"}, "option '--sourcedir' needs a folder"},
      {{"--outdir", "a", "--outdir", "b", "s.chs"}, "option '--outdir' given twice"},
  };
  for (const auto& [args, error] : cases) {
    const auto r = test::runChunkc(args, dir());
    EXPECT_EQ(r.status, 2) << error;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "chunkc: error: " + error + "\n");
  }
}

// A run with --sourcedir and --outdir from elsewhere gives the same stdout
// and the same chunk file bytes as a run in the folder itself: the record
// keeps the path as the script wrote it. Absolute paths stay as they are.
TEST_F(Listing, SourceAndOutputFoldersActAsRunningThere) {
  fs::create_directories("here/sub");
  fs::create_directories("elsewhere");
  write("here/a.bin", "aaa");
  write("here/sub/b.bin", "bb");
  write("elsewhere/abs.bin", "abs");
  const std::string absoluteSource = scriptForm(dir() / "elsewhere" / "abs.bin");
  const std::string absoluteChunk = scriptForm(dir() / "elsewhere" / "abs.chk");
  const std::string script =
      "chunk out.chk data a file a.bin } picture b file sub\\b.bin }\n"
      "data c file " +
      absoluteSource +
      " } }\n"
      "chunk " +
      absoluteChunk + " data d file a.bin } }\n";
  write("here/s.chs", script);

  const auto inPlace = test::runChunkc({"s.chs"}, dir() / "here");
  ASSERT_EQ(inPlace.status, 0) << inPlace.err;
  const std::string chunkInPlace = read("here/out.chk");
  const std::string absoluteInPlace = read("elsewhere/abs.chk");
  fs::remove("here/out.chk");
  fs::remove("elsewhere/abs.chk");

  fs::create_directory("build");
  for (const std::string& out : {std::string("build"), (dir() / "build").string()}) {
    const auto r = test::runChunkc(
        {"--sourcedir", (dir() / "here").string(), "--outdir", out, "here/s.chs"}, dir());
    EXPECT_EQ(r.out, inPlace.out) << out;
    EXPECT_EQ(r.err, "") << out;
    EXPECT_EQ(read("build/out.chk"), chunkInPlace) << out;
    EXPECT_EQ(read("elsewhere/abs.chk"), absoluteInPlace) << out;
    EXPECT_FALSE(fs::exists("here/out.chk")) << out;
    fs::remove("build/out.chk");
  }
}

}  // namespace
