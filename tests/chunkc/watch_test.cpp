// chunkc --watch: the files it watches and how it learns of their changes
// (in-process, on every system), what a run with errors leaves, and the
// whole edit-rebuild loop of a running chunkc (POSIX).
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/change_watch.h"
#include "support/test_support.h"
#include "chunkc/watched_files.h"

namespace fs = std::filesystem;
using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

class Watched : public test::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    fs::create_directory("w");
    write("w/a.bin", "a");
    write("w/b.bin", "b");
    write("w/other.bin", "o");
  }

  // Watches w/a.bin, w/b.bin and c.bin (missing), whose folders exist.
  void watchThree() {
    std::string error;
    ASSERT_TRUE(watched_.watch({"w/a.bin", "w/b.bin", "c.bin"}, error)) << error;
    ASSERT_FALSE(watched_.polling());
  }

  platform::FolderWatch folders_;
  WatchedFiles watched_{folders_};
};

// Each change an editor or a build step makes is seen, as the change of the
// file it is about; changes to other files in the same folders are not.
TEST_F(Watched, SeesEachKindOfChangeToItsFiles) {
  const struct {
    const char* name;
    std::function<void()> change;
    const char* changed;
  } cases[] = {
      {"written in place", [] { test::writeFile("w/a.bin", "a, longer"); }, "w/a.bin"},
      {"replaced by a rename",
       [] {
         test::writeFile("w/b.new", "b, new");
         fs::rename("w/b.new", "w/b.bin");
       },
       "w/b.bin"},
      {"removed", [] { fs::remove("w/a.bin"); }, "w/a.bin"},
      {"created where it was missing", [] { test::writeFile("c.bin", "c"); }, "c.bin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    watchThree();
    test::writeFile("w/other.bin", std::string("other ") + c.name);
    c.change();
    EXPECT_EQ(watched_.waitForChange(0), c.changed);
  }
}

TEST_F(Watched, WaitsForAChangeAndThenForQuiet) {
  watchThree();
  std::thread editor([] {
    std::this_thread::sleep_for(milliseconds(100));
    for (int i = 0; i < 5; ++i) {
      test::writeFile("w/b.bin", std::string(static_cast<std::size_t>(i) + 2, 'b'));
      std::this_thread::sleep_for(milliseconds(20));
    }
  });
  EXPECT_EQ(watched_.waitForChange(200), "w/b.bin");
  editor.join();
  // The burst was waited out: its last write is seen no more once watched anew.
  watchThree();
  test::writeFile("w/a.bin", "a again");
  EXPECT_EQ(watched_.waitForChange(0), "w/a.bin");
}

// A folder that cannot be watched is said, and its files are polled.
TEST_F(Watched, PollsWhereAFolderCannotBeWatched) {
  std::string error;
  EXPECT_FALSE(watched_.watch({"w/a.bin", "gone/x.bin"}, error));
  EXPECT_NE(error.find("'gone'"), std::string::npos) << error;
  EXPECT_TRUE(watched_.polling());
  std::thread maker([] {
    std::this_thread::sleep_for(milliseconds(100));
    fs::create_directory("gone");
    test::writeFile("gone/x.bin", "x");
  });
  EXPECT_EQ(watched_.waitForChange(0), "gone/x.bin");
  maker.join();
}

// A file written while the last run read its files, before it was watched,
// is a change; one dated ahead of the clock is not (it would rebuild for
// ever).
TEST_F(Watched, KnowsWhatWasWrittenDuringTheRun) {
  const std::int64_t runStart = platform::stampClockNow();
  std::string error;
  ASSERT_TRUE(watched_.watch({"w/a.bin"}, error)) << error;
  EXPECT_EQ(watched_.writtenSince(runStart), nullptr);

  fs::last_write_time("w/b.bin", fs::file_time_type::clock::now() + hours(1));
  const std::int64_t laterStart = platform::stampClockNow();
  std::this_thread::sleep_for(milliseconds(20));
  test::writeFile("w/a.bin", "written during the run");
  ASSERT_TRUE(watched_.watch({"w/b.bin", "w/a.bin"}, error)) << error;
  const std::string* written = watched_.writtenSince(laterStart);
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(*written, "w/a.bin");
}

// For a watch, a chunk file during whose writing the run reported an error
// keeps its target's old bytes; the others are replaced as usual, and
// standard output is what any run prints.
class LastGood : public test::ScratchTest {};

TEST_F(LastGood, AChunkFileWithErrorsKeepsItsTarget) {
  write("a.bin", "aaa");
  write("one.chk", "old one");
  write("two.chk", "old two");
  options_.keepLastGood = true;
  const test::RunResult r = compile(
      "chunk one.chk data a file a.bin } data m file missing.bin } }\n"
      "chunk two.chk data a file a.bin } }\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "creating chunk file one.chk - \n"
            "a : data a.bin saved. 3 bytes\n"
            "(ID:m)missing.bin : unable to open file\n"
            "(ID:m)missing.bin : unable to open file\n"
            "creating chunk file two.chk - \n"
            "a : data a.bin saved. 3 bytes\n");
  EXPECT_NE(r.err.find("chunkc: note: chunk file 'one.chk' is not replaced: the run reported "
                       "errors while writing it, so it keeps its last good bytes\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(read("one.chk"), "old one");
  ASSERT_EQ(test::splitRecords(read("two.chk")).size(), 1U);
  EXPECT_EQ(test::splitRecords(read("two.chk"))[0].payload, "aaa");

  // With no last good file, none is made.
  const test::RunResult fresh = compile("chunk new.chk data m file missing.bin } }\n");
  EXPECT_NE(fresh.err.find("chunkc: note: chunk file 'new.chk' is not created: the run reported "
                           "errors while writing it\n"),
            std::string::npos)
      << fresh.err;
  EXPECT_FALSE(fs::exists("new.chk"));
}

#ifndef _WIN32

// A running `chunkc --watch` in the scratch folder, its output in files.
class WatchRun : public test::ScratchTest {
 protected:
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      (void)waitpid(pid_, nullptr, 0);
    }
    ScratchTest::TearDown();
  }

  void start(const std::vector<std::string>& args) {
    std::vector<std::string> text = {CHUNKC_BINARY};
    text.insert(text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(text.size() + 1);
    for (std::string& a : text) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      const int out = open("watch.out", O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = open("watch.err", O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }

  // Waits, with a generous bound, until `done` holds.
  static bool eventually(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + seconds(20);
    while (std::chrono::steady_clock::now() < until) {
      if (done()) return true;
      std::this_thread::sleep_for(milliseconds(20));
    }
    return done();
  }

  // "ID=PAYLOAD ..." of out.chk, or "" while there is none.
  std::string payloads() {
    if (!fs::exists("out.chk")) return "";
    std::string text;
    for (const test::RawRecord& r : test::splitRecords(read("out.chk")))
      text += r.id.substr(0, r.id.find('\0')) + "=" + r.payload + " ";
    return text;
  }

  bool payloadsBecome(const std::string& expected) {
    return eventually([&] { return payloads() == expected; });
  }

  std::size_t stderrCount(const std::string& text) {
    const std::string err = read("watch.err");
    std::size_t n = 0;
    for (std::size_t at = err.find(text); at != std::string::npos; at = err.find(text, at + 1)) ++n;
    return n;
  }

  // The processor time the process has used, in clock ticks.
  long cpuTicks() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14) utime = std::stol(field);
      if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
  }

  pid_t pid_ = -1;
};

TEST_F(WatchRun, RepacksOnEveryChangeUntilInterrupted) {
  fs::create_directory("assets");
  write("assets/a.bin", "a1");
  write("b.bin", "b1");
  write("c.bin", "c1");
  const std::string script =
      "chunk out.chk\n"
      "data a { file assets\\a.bin ; }\n"
      "data b { file b.bin ; }\n"
      "data c { file c.bin ; }\n";
  write("s.chs", script + "}\n");
  start({"--watch", "--watch-delay", "50", "s.chs"});
  ASSERT_TRUE(payloadsBecome("a=a1 b=b1 c=c1 ")) << payloads();
  ASSERT_TRUE(eventually([&] { return stderrCount("watching 4 files") == 1; }))
      << read("watch.err");

  // Idle, it waits on the system and uses no processor time.
  const long before = cpuTicks();
  std::this_thread::sleep_for(seconds(1));
  EXPECT_LE(cpuTicks() - before, 2) << "an idle watch used the processor";

  write("assets/a.bin", "a22");  // edited in place
  ASSERT_TRUE(payloadsBecome("a=a22 b=b1 c=c1 ")) << payloads();
  EXPECT_TRUE(eventually([&] {
    return stderrCount("chunkc: rebuilding: assets/a.bin changed (") == 1;
  })) << read("watch.err");

  write("b.new", "b333");  // saved as a new file renamed over the old one
  fs::rename("b.new", "b.bin");
  ASSERT_TRUE(payloadsBecome("a=a22 b=b333 c=c1 ")) << payloads();

  // Removed: the run fails and the chunk file keeps its last good bytes.
  fs::remove("c.bin");
  ASSERT_TRUE(eventually([&] { return stderrCount("is not replaced") == 1; })) << read("watch.err");
  EXPECT_EQ(payloads(), "a=a22 b=b333 c=c1 ");
  write("c.bin", "c4444");  // and back
  ASSERT_TRUE(payloadsBecome("a=a22 b=b333 c=c4444 ")) << payloads();

  write("s.chs", script + "data d { file b.bin ; }\n}\n");  // the script gains a record
  ASSERT_TRUE(payloadsBecome("a=a22 b=b333 c=c4444 d=b333 ")) << payloads();

  ASSERT_TRUE(eventually([&] { return stderrCount("watching 4 files") == 6; }))
      << read("watch.err");
  kill(pid_, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(pid_, &status, 0), pid_);
  pid_ = -1;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_EQ(payloads(), "a=a22 b=b333 c=c4444 d=b333 ");
  EXPECT_EQ(stderrCount("chunkc: rebuilding: "), 5U) << read("watch.err");
}

#endif

}  // namespace
