// --depfile: what the run records, how paths are escaped, and the file
// chunkc writes.
#include "depfile/depfile.h"
#include "depfile/make_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

TEST(DepfileEscape, EscapesWhatMakeAndNinjaReadSpecially) {
  struct Case {
    const char* path;
    const char* escaped;
  };
  const Case cases[] = {
      {"/d/a.bin", "/d/a.bin"},
      {"/d/my file.bin", "/d/my\\ file.bin"},
      {"/d/a  b", "/d/a\\ \\ b"},
      {"/d/#1.bin", "/d/\\#1.bin"},
      {"/d/$x$", "/d/$$x$$"},
      {"/d/a:b", "/d/a\\:b"},
      {"/d/;=@!,~", "/d/;=@!,~"},
#ifdef _WIN32
      // A drive's colon stays.
      {"C:/d/a:b", "C:/d/a\\:b"},
#else
      // Drive letters are a Windows matter: a file may be named so here.
      {"a:/x.chk", "a\\:/x.chk"},
#endif
      // Backslashes (Windows separators) stay single, except before an
      // escaped byte or at the end, where they would escape it.
      {"\\d\\a.bin", "\\d\\a.bin"},
      {"\\d\\ x", "\\d\\\\\\ x"},
      {"\\d\\#", "\\d\\\\\\#"},
      {"\\d\\", "\\d\\\\"},
      // make's wildcard and pattern bytes: both tools read them as they are
      // in a prerequisite (see make_names.h for where not).
      {"/d/o[1].bin", "/d/o[1].bin"},
      {"/d/100%.bin", "/d/100%.bin"},
  };
  for (const Case& c : cases) {
    std::string out = "x ";
    EXPECT_TRUE(appendEscapedPath(out, c.path)) << c.path;
    EXPECT_EQ(out, std::string("x ") + c.escaped) << c.path;
  }
  // Names that make and ninja cannot read alike, whatever the escape: ninja
  // ends a name at '*' and '?' (and keeps a backslash before them).
  for (const char* unwritable : {"a\nb", "a\rb", "a\tb", "a*b", "a?b"}) {
    std::string out = "x";
    EXPECT_FALSE(appendEscapedPath(out, unwritable)) << unwritable;
    EXPECT_EQ(out, "x");
  }
}

// make reads a name with '[' as a wildcard: those that match other files
// than themselves are found, as make's glob finds them.
TEST(MakeNames, WildcardsMatchAsMakeFindsThem) {
  test::TempDir dir;
  fs::create_directory(dir.path() / "dir1");
  for (const char* name : {"a5.bin", "ab.bin", ".hidden", "dir1/x.bin"})
    test::writeFile(dir.path() / name, "x");
  const std::string root = dir.path().generic_string() + "/";
  const struct {
    const char* name;
    bool matches;
  } cases[] = {
      {"a[0-9].bin", true},     {"a[!0-9].bin", true},     {"a[^a-z].bin", true},
      {"a[c-z].bin", false},    {"a[5].bin", true},        {"[.]hidden", false},
      {"dir[0-9]/x.bin", true}, {"dir[0-9]/y.bin", false}, {"a[5.bin", false},
      {"a5.bin", false},
  };
  platform::SystemDisk disk;
  for (const auto& c : cases)
    EXPECT_EQ(matchesOtherFiles(disk, root + c.name), c.matches) << c.name;
}

// The text of a depfile whose chunk files are named `named` (as the run
// named them) and `absolute` (where they differ), with `prerequisites`.
std::string expectedText(const std::string& named, const std::string& absolute,
                         const std::vector<std::string>& prerequisites) {
  std::string list;
  std::string emptyRules;
  for (const std::string& p : prerequisites) {
    list += " \\\n  " + p;
    emptyRules += p + ":\n";
  }
  if (absolute.empty()) return named + ":" + list + "\n" + emptyRules;
  std::string absoluteList;
  std::size_t start = 0;
  for (std::size_t space; start <= absolute.size(); start = space + 1) {
    space = absolute.find(' ', start);
    if (space == std::string::npos) space = absolute.size();
    absoluteList += " \\\n  " + absolute.substr(start, space - start);
  }
  return named + ":" + list + absoluteList + "\n" + absolute + ":" + list + "\n" + emptyRules;
}

// One chunk file is named as the run named it and by its absolute path;
// several, only as the run named them: no chunk file is a prerequisite of
// another. Each prerequisite once.
TEST(DepfileText, ChunkFilesByTheirNamesEachPrerequisiteOnce) {
  RunFiles files;
  files.setScript("s.chs", {});
  files.addChunkFile("out.chk");
  files.addSource("a.bin");
  files.addSource("./a.bin");  // the same file, written otherwise
  files.addSource("/abs/b.bin");
  files.addSource("a.bin");
  files.addSource("out.chk");  // a record that tried to pack its own chunk file
  const std::vector<std::string> prerequisites = {"/base/s.chs", "/base/a.bin", "/abs/b.bin"};
  EXPECT_EQ(depfileOf(files, "/base").text,
            expectedText("out.chk", "/base/out.chk", prerequisites));

  files.addChunkFile("./two.chk");
  files.addChunkFile("/abs/three.chk");
  const Depfile depfile = depfileOf(files, "/base");
  EXPECT_EQ(depfile.text, expectedText("out.chk two.chk /abs/three.chk", "", prerequisites));
  EXPECT_TRUE(depfile.leftOut.empty());
}

TEST(DepfileText, EmptyWithoutChunkFileAndUnwritablePathsLeftOut) {
  RunFiles noOutput;
  noOutput.setScript("s.chs", {});
  EXPECT_EQ(depfileOf(noOutput, "/base").text, "");

  // A chunk file with '%' would make the rule a pattern rule for make; a
  // source with '%' is written, but gets no rule of its own, which would be
  // one. The predicate leaves out more.
  RunFiles files;
  files.addChunkFile("out.chk");
  files.addChunkFile("o%1.chk");
  files.addChunkFile("o[1].chk");
  files.addSource("line\nbreak");
  files.addSource("a.bin");
  files.addSource("100%.bin");
  files.addSource("left[1].bin");
  const Depfile depfile = depfileOf(
      files, "/base", [](const std::string& path) { return path == "/base/left[1].bin"; });
  const std::string prerequisites = ": \\\n  /base/a.bin \\\n  /base/100%.bin";
  EXPECT_EQ(depfile.text, "out.chk o[1].chk" + prerequisites + "\n/base/a.bin:\n");
  EXPECT_EQ(depfile.leftOut, (std::vector<std::string>{"o%1.chk", "line\nbreak", "left[1].bin"}));
}

// The binary as a build runs it.
class DepfileCli : public ::testing::Test {
 protected:
  void write(const std::string& name, const std::string& bytes) {
    test::writeFile(dir_.path() / name, bytes);
  }
  test::RunResult run(const std::vector<std::string>& args) {
    return test::runChunkc(args, dir_.path());
  }
  std::string depfile(const std::string& name = "out.d") {
    return test::readFile(dir_.path() / name);
  }
  std::string abs(const std::string& name) { return (dir_.path() / name).generic_string(); }

  test::TempDir dir_;
};

TEST_F(DepfileCli, NamesChunkFilesScriptAndEverySourceTried) {
  fs::create_directory(dir_.path() / "sub dir");
  write("s.chs",
        "chunk out.chk picture p file \"sub dir\\a.bin\" } data m "
        "file missing.bin }\n"
        "chunk sub\\two.chk data d file \"sub dir\\a.bin\" } }\n");
  write("sub dir/a.bin", "abc");
  fs::create_directory(dir_.path() / "sub");
  const auto r = run({"--depfile", "out.d", "s.chs"});
  // The run's own output is what it is without the option.
  EXPECT_EQ(r.out,
            "creating chunk file out.chk - \n"
            "p : picture sub dir\\a.bin saved. 3+148 bytes\n"
            "(ID:m)missing.bin : unable to open file\n"
            "creating chunk file sub\\two.chk - \n"
            "d : data sub dir\\a.bin saved. 3 bytes\n");
  EXPECT_EQ(r.status, 1);
  const std::string a = abs("sub") + "\\ dir/a.bin";
  EXPECT_EQ(depfile(),
            expectedText("out.chk sub/two.chk", "", {abs("s.chs"), a, abs("missing.bin")}));
  EXPECT_FALSE(fs::exists(dir_.path() / "out.d.tmp"));
}

// Names that make and ninja cannot read alike are left out, each with a
// warning; the depfile is written without them and the run's status stays.
// '[...]' that matches other files would have make take those instead, and
// a chunk file with '%' a pattern rule: those are left out; a '[...]' that
// matches nothing and a source with '%' are written.
TEST_F(DepfileCli, NamesThatCannotBeWrittenAreLeftOutWithAWarning) {
  write("s.chs",
        "chunk out.chk data a file 100%.bin } data b file o[1].bin } data c file p[2].bin }\n"
        "data d file o1.bin } }\n"
        "chunk c%.chk }\n");
  for (const char* source : {"100%.bin", "o[1].bin", "p[2].bin", "o1.bin"}) write(source, "x");
  const auto r = run({"--depfile", "out.d", "s.chs"});
  EXPECT_EQ(r.status, 0);
  const std::string tail = "' is left out of the depfile, which was written without it: ";
  EXPECT_EQ(r.err, "chunkc: warning: 'c%.chk" + tail +
                       "make would take the chunk file's name, with its '%', for a pattern\n"
                       "chunkc: warning: 'o[1].bin" +
                       tail +
                       "make would take its '[...]' for a wildcard, which matches other files "
                       "here\n");
  const std::string prerequisites = ": \\\n  " + abs("s.chs") + " \\\n  " + abs("100%.bin") +
                                    " \\\n  " + abs("p[2].bin") + " \\\n  " + abs("o1.bin");
  EXPECT_EQ(depfile(), "out.chk" + prerequisites + " \\\n  " + abs("out.chk") + "\n" +
                           abs("out.chk") + prerequisites + "\n" + abs("s.chs") + ":\n" +
                           abs("p[2].bin") + ":\n" + abs("o1.bin") + ":\n");

  // They follow the warning options like the script's warnings.
  auto strict = run({"--warnings-as-errors", "--depfile", "out.d", "s.chs"});
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(strict.err.substr(0, 24), "chunkc: error: 'c%.chk' ");
  auto quiet = run({"--no-warnings", "--depfile", "out.d", "s.chs"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
}

TEST_F(DepfileCli, ScriptThatCannotBeReadGivesAnEmptyDepfile) {
  write("out.d", "stale");
  const auto r = run({"--depfile", "out.d", "missing.chs"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "chunkc: error: cannot read script 'missing.chs': No such "
            "file or directory\n");
  EXPECT_EQ(depfile(), "");
}

TEST_F(DepfileCli, DepfileThatCannotBeWrittenIsAnErrorAfterTheRun) {
  write("s.chs", "chunk out.chk }\n");
  const auto r = run({"--depfile", "no\\dir/out.d", "s.chs"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "creating chunk file out.chk - \n");
  EXPECT_EQ(r.err,
            "chunkc: error: cannot write depfile 'no\\dir/out.d': No "
            "such file or directory\n");
  EXPECT_EQ(test::readFile(dir_.path() / "out.chk"), "CHNK");
}

#ifndef _WIN32
// A depfile that is a symbolic link stays one, as a chunk file does: the
// file it names takes the rule.
TEST_F(DepfileCli, LinkStaysALink) {
  write("s.chs", "chunk out.chk }\n");
  fs::create_directory(dir_.path() / "deps");
  write("deps/real.d", "old\n");
  fs::create_symlink("deps/real.d", dir_.path() / "out.d");
  const auto r = run({"--depfile", "out.d", "s.chs"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir_.path() / "out.d"));
  EXPECT_EQ(depfile("deps/real.d"), expectedText("out.chk", abs("out.chk"), {abs("s.chs")}));
  EXPECT_EQ(test::namesIn(dir_.path() / "deps"), std::vector<std::string>{"real.d"});
}

// ninja ends a name at '*' and '?': a source so named is left out.
TEST_F(DepfileCli, StarAndQuestionMarkAreLeftOut) {
  write("s.chs", "chunk out.chk data a file st*r.bin } data b file q?.bin } }\n");
  write("st*r.bin", "a");
  write("q?.bin", "b");
  const auto r = run({"--depfile", "out.d", "s.chs"});
  EXPECT_EQ(r.status, 0);
  const std::string tail =
      "' is left out of the depfile, which was written without it: make and ninja cannot read a "
      "name with a TAB, a line break, '*' or '?' alike\n";
  EXPECT_EQ(r.err, "chunkc: warning: 'st*r.bin" + tail + "chunkc: warning: 'q?.bin" + tail);
  EXPECT_EQ(depfile(), expectedText("out.chk", abs("out.chk"), {abs("s.chs")}));
}

// A name with a line break still gives an error of one line.
TEST_F(DepfileCli, DepfileErrorStaysOnOneLine) {
  write("s.chs", "chunk out.chk }\n");
  const auto r = run({"--depfile", "no/such\ndir/out.d", "s.chs"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "chunkc: error: cannot write depfile 'no/such\\ndir/out.d': No such file or "
            "directory\n");
}
#endif

TEST_F(DepfileCli, UsageErrorsNameTheProblemFirst) {
  const auto r = run({"--depfile"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(
      r.err.starts_with("chunkc: error: option '--depfile' needs a file name\n"
                        "usage: chunkc [OPTION]... [--] SCRIPT\n"))
      << r.err;
}

// A depfile path that is the script, a source or a chunk file of the run is
// refused: the file keeps its bytes, and no depfile is written anywhere.
TEST_F(DepfileCli, PathOfAFileOfTheRunIsRefused) {
  struct Case {
    const char* depfile;
    const char* taken;  // as the run named it
  };
  std::vector<Case> cases = {
      {"s.chs", "s.chs"},              // the script
      {"out.chk", "out.chk"},          // a chunk file
      {"a.bin", "a.bin"},              // a source
      {"sub/../a.bin", "a.bin"},       // another spelling of it
      {"missing.bin", "missing.bin"},  // a source tried, by name
  };
#ifndef _WIN32
  fs::create_symlink("a.bin", dir_.path() / "link.bin");
  cases.push_back({"link.bin", "a.bin"});  // a link to a source
#endif
  fs::create_directory(dir_.path() / "sub");
  const std::string script = "chunk out.chk data a file a.bin } data m file missing.bin } }\n";
  for (const Case& c : cases) {
    write("s.chs", script);
    write("a.bin", "aaa");
    const auto r = run({"--depfile", c.depfile, "s.chs"});
    EXPECT_EQ(r.status, 1) << c.depfile;
    EXPECT_EQ(r.err.substr(r.err.find("chunkc: error: cannot write depfile")),
              std::string("chunkc: error: cannot write depfile '") + c.depfile + "': it is '" +
                  c.taken + "', which the run reads or writes\n")
        << c.depfile;
    EXPECT_EQ(test::readFile(dir_.path() / "s.chs"), script) << c.depfile;
    EXPECT_EQ(test::readFile(dir_.path() / "a.bin"), "aaa") << c.depfile;
    EXPECT_EQ(test::splitRecords(test::readFile(dir_.path() / "out.chk")).size(), 1U) << c.depfile;
    EXPECT_FALSE(fs::exists(dir_.path() / "missing.bin")) << c.depfile;
  }
  // Nothing left beside them.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected = {"a.bin", "out.chk", "s.chs", "sub"};
#ifndef _WIN32
  expected.insert(expected.begin() + 1, "link.bin");
#endif
  EXPECT_EQ(names, expected);
}

// The depfile's temporary file has a name of its own: a chunk file named as
// the old temporary name was ("out.d.tmp") stays.
TEST_F(DepfileCli, TemporaryFileReplacesNothing) {
  write("s.chs", "chunk out.d.tmp }\n");
  const auto r = run({"--depfile", "out.d", "s.chs"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(test::readFile(dir_.path() / "out.d.tmp"), "CHNK");
  EXPECT_EQ(depfile(), expectedText("out.d.tmp", abs("out.d.tmp"), {abs("s.chs")}));
}

}  // namespace
