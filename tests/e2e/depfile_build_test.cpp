// The depfile as real build tools read it: make, ninja with its depfile read
// on every run, and ninja with the depfile moved into its deps log.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

struct BuildTool {
  const char* name;
  const char* buildFile;
  // The build file's text, for a chunk file at `output`.
  std::string (*text)(const std::string& output);
  const char* command;
};

std::ostream& operator<<(std::ostream& os, const BuildTool& tool) {
  return os << tool.name;
}

const std::string kPack = std::string(CHUNKC_BINARY) + " --depfile out.d s.chs";

// Each names the chunk file as its users write it.
const BuildTool kTools[] = {
    {"make", "Makefile",
     [](const std::string& /*output*/) {
       return "out.chk: s.chs\n\t" + kPack + "\n-include out.d\n";
     },
     "make"},
    {"make_curdir", "Makefile",
     [](const std::string& /*output*/) {
       return "$(CURDIR)/out.chk: s.chs\n\t" + kPack + "\n-include out.d\n";
     },
     "make"},
    {"make_absolute", "Makefile",
     [](const std::string& output) {
       return output + ": s.chs\n\t" + kPack + "\n-include out.d\n";
     },
     "make"},
    {"ninja_depfile", "build.ninja",
     [](const std::string& /*output*/) {
       return "rule pack\n  command = " + kPack +
              "\n  depfile = out.d\nbuild out.chk: pack s.chs\n";
     },
     "ninja"},
    {"ninja_deps_log", "build.ninja",
     [](const std::string& /*output*/) {
       return "rule pack\n  command = " + kPack +
              "\n  depfile = out.d\n  deps = gcc\nbuild out.chk: pack s.chs\n";
     },
     "ninja"},
};

class DepfileBuild : public ::testing::TestWithParam<BuildTool> {
 protected:
  void SetUp() override {
    // The depfile names the chunk file by the directory chunkc runs in.
    dir_ = fs::canonical(temp_.path());
    ASSERT_EQ(
        std::system((std::string("command -v ") + GetParam().command + " >/dev/null").c_str()), 0)
        << GetParam().command << " is not installed";
    test::writeFile(dir_ / GetParam().buildFile, GetParam().text((dir_ / "out.chk").string()));
  }

  struct Build {
    int status;
    bool ranChunkc;
    std::string log;  // what the build tool printed
  };
  Build build() {
    const fs::path log = dir_ / "build.log";
    const std::string command =
        "cd '" + dir_.string() + "' && " + GetParam().command + " >build.log 2>&1";
    const int rc = std::system(command.c_str());
    const std::string output = test::readFile(log);
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1,
            output.find("creating chunk file out.chk") != std::string::npos, output};
  }

  // Writes a file dated a while ago, so that outputs are newer than it.
  void writeOld(const std::string& name, const std::string& bytes) {
    test::writeFile(dir_ / name, bytes);
    fs::last_write_time(dir_ / name, fs::file_time_type::clock::now() - std::chrono::hours(1));
  }
  // Changes a file now, as an editor would. The kernel stamps files from a
  // clock that runs up to a tick behind the one read here, so wait past a
  // tick: the outputs of the next build must be stamped later than this.
  void edit(const std::string& name, const std::string& bytes) {
    test::writeFile(dir_ / name, bytes);
    fs::last_write_time(dir_ / name, fs::file_time_type::clock::now());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::string payload(std::size_t index) {
    const auto records = test::splitRecords(test::readFile(dir_ / "out.chk"));
    return index < records.size() ? records[index].payload : "(no record)";
  }

  test::TempDir temp_;
  fs::path dir_;
};

// Names that make and ninja read alike once escaped, and names with make's
// wildcard and pattern bytes, written as they are: '[...]' that matches no
// other file stays as it is written, '%' is plain in an explicit rule.
const char* const kSpecialNames[] = {"sp #$ x.bin", "co:lon.bin", "br[1].bin",
                                     "sq]x.bin",    "pc%.bin",    "[ab]%.bin"};

TEST_P(DepfileBuild, RebuildsExactlyWhenASourceChanges) {
  std::string script = "chunk out.chk\ndata a { file a.bin ; }\ndata c { file later.bin ; }\n";
  for (const char* name : kSpecialNames) {
    script += std::string("data s { file \"") + name + "\" ; }\n";
    writeOld(name, "1");
  }
  writeOld("s.chs", script + "}\n");
  writeOld("a.bin", "a1");

  // A missing source fails the run, and every build tries again.
  Build b = build();
  EXPECT_NE(b.status, 0);
  EXPECT_TRUE(b.ranChunkc);
  b = build();
  EXPECT_NE(b.status, 0);
  EXPECT_TRUE(b.ranChunkc);

  edit("later.bin", "c1");
  b = build();
  EXPECT_EQ(b.status, 0) << b.log;
  EXPECT_TRUE(b.ranChunkc);
  EXPECT_EQ(payload(1), "c1");

  b = build();
  EXPECT_EQ(b.status, 0) << b.log;
  EXPECT_FALSE(b.ranChunkc) << "rebuilt with nothing changed:\n" << b.log;

  // Each name that needs escaping, and a plain one.
  for (std::size_t i = 0; i < std::size(kSpecialNames); ++i) {
    edit(kSpecialNames[i], "2");
    b = build();
    EXPECT_TRUE(b.ranChunkc) << kSpecialNames[i] << ":\n" << b.log;
    EXPECT_EQ(payload(2 + i), "2") << kSpecialNames[i];
    EXPECT_FALSE(build().ranChunkc) << kSpecialNames[i];
  }
  edit("a.bin", "a2");
  b = build();
  EXPECT_TRUE(b.ranChunkc) << b.log;
  EXPECT_EQ(payload(0), "a2");
  EXPECT_FALSE(build().ranChunkc);

  // The script itself.
  edit("s.chs", script + "data d { file a.bin ; }\n}\n");
  b = build();
  EXPECT_TRUE(b.ranChunkc) << b.log;
  EXPECT_EQ(payload(2 + std::size(kSpecialNames)), "a2");
  EXPECT_FALSE(build().ranChunkc);
}

INSTANTIATE_TEST_SUITE_P(Tools, DepfileBuild, ::testing::ValuesIn(kTools),
                         [](const auto& info) { return std::string(info.param.name); });

// A script that creates two chunk files, one in a folder named with a colon
// (no drive letter outside Windows), and packs a file through a symbolic
// link and "..": nothing is built again until a source changes, and the
// source that counts is the file the system opened, not the one the path
// names on paper.
struct TwoOutputTool {
  const char* name;
  const char* buildFile;
  std::string text;
  const char* command;
};

std::ostream& operator<<(std::ostream& os, const TwoOutputTool& tool) {
  return os << tool.name;
}

const TwoOutputTool kTwoOutputTools[] = {
    {"make", "Makefile", "out.chk: s.chs\n\t" + kPack + "\n-include out.d\n", "make"},
    {"ninja_depfile", "build.ninja",
     "rule pack\n  command = " + kPack +
         "\n  depfile = out.d\nbuild out.chk a$:/x.chk: pack s.chs\n",
     "ninja"},
    {"ninja_deps_log", "build.ninja",
     "rule pack\n  command = " + kPack +
         "\n  depfile = out.d\n  deps = gcc\nbuild out.chk a$:/x.chk: pack s.chs\n",
     "ninja"},
};

class DepfileTwoOutputs : public ::testing::TestWithParam<TwoOutputTool> {};

TEST_P(DepfileTwoOutputs, RebuildsOnlyWhenTheFileOpenedChanges) {
  test::TempDir temp;
  const fs::path dir = fs::canonical(temp.path());
  const TwoOutputTool& tool = GetParam();
  ASSERT_EQ(std::system((std::string("command -v ") + tool.command + " >/dev/null").c_str()), 0);
  const auto old = [&](const std::string& name, const std::string& bytes) {
    test::writeFile(dir / name, bytes);
    fs::last_write_time(dir / name, fs::file_time_type::clock::now() - std::chrono::hours(1));
  };
  fs::create_directories(dir / "shared" / "sub");
  fs::create_directory(dir / "a:");
  fs::create_directory_symlink("shared/sub", dir / "art");
  old("shared/common.bin", "real 1");
  old("common.bin", "decoy");  // where art\..\common.bin leads on paper
  old("a.bin", "a");
  old("s.chs",
      "chunk out.chk data a { file a.bin ; } }\n"
      "chunk a:\\x.chk data c { file art\\..\\common.bin ; } }\n");
  test::writeFile(dir / tool.buildFile, tool.text);
  const auto build = [&] {
    const std::string command = "cd '" + dir.string() + "' && " + tool.command + " >build.log 2>&1";
    const int rc = std::system(command.c_str());
    const std::string log = test::readFile(dir / "build.log");
    EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, 0) << log;
    return log.find("creating chunk file out.chk") != std::string::npos;
  };
  EXPECT_TRUE(build());
  EXPECT_FALSE(build()) << test::readFile(dir / "build.log");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  test::writeFile(dir / "common.bin", "decoy 2");
  EXPECT_FALSE(build()) << "the decoy rebuilt it";
  test::writeFile(dir / "shared/common.bin", "real 22");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(build());
  EXPECT_EQ(test::splitRecords(test::readFile(dir / "a:" / "x.chk"))[0].payload, "real 22");
  EXPECT_FALSE(build());
}

INSTANTIATE_TEST_SUITE_P(Tools, DepfileTwoOutputs, ::testing::ValuesIn(kTwoOutputTools),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
