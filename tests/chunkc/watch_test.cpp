// chunkc --watch in-process, on every system: the files it watches and how
// it learns of their changes, what a run with errors leaves, and what the
// loop reports. tests/e2e/watch_test.cpp runs the real program.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "chunkc/command_line.h"
#include "chunkc/watch_loop.h"
#include "chunkc/watched_files.h"
#include "platform/change_watch.h"
#include "platform/disk.h"
#include "support/capturing_console.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

// Files to watch, with nothing seen of them by a run.
std::vector<FileToWatch> files(std::initializer_list<const char*> paths) {
  std::vector<FileToWatch> list;
  for (const char* path : paths) list.push_back({path, {}, 0});
  return list;
}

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
    ASSERT_TRUE(watched_.watch(files({"w/a.bin", "w/b.bin", "c.bin"}), error)) << error;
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
  EXPECT_FALSE(watched_.watch(files({"w/a.bin", "gone/x.bin"}), error));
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

#ifndef _WIN32
// When the system will not start watching, it says why, not what failed
// last in the meantime.
TEST(FolderWatch, SaysWhyItCannotStart) {
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(1);
    struct rlimit none = limit;
    none.rlim_cur = 0;  // no descriptor left for inotify
    if (setrlimit(RLIMIT_NOFILE, &none) != 0) _exit(1);
    platform::FolderWatch folders;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(1);
    (void)platform::stampOf("no such file");  // leaves errno at ENOENT
    std::string error;
    (void)folders.watch({"."}, error);
    _exit(write(pipe[1], error.data(), error.size()) < 0 ? 1 : 0);
  }
  close(pipe[1]);
  std::string said;
  char buffer[256];
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
  close(pipe[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(said.starts_with("cannot start watching: Too many open files")) << said;
}
#endif

// A file changed while the last run read its files, before it was watched,
// is a change: written, or replaced by a copy that keeps an older time of
// writing (cp -p, tar, rsync -t), or by another file. One dated ahead of the
// clock is not (it would rebuild for ever).
TEST_F(Watched, KnowsWhatChangedDuringTheRun) {
  const std::int64_t runStart = platform::stampClockNow();
  std::string error;
  ASSERT_TRUE(watched_.watch(files({"w/a.bin"}), error)) << error;
  EXPECT_EQ(watched_.changedSince(runStart), nullptr);

  fs::last_write_time("w/b.bin", fs::file_time_type::clock::now() + hours(1));
  const std::int64_t laterStart = platform::stampClockNow();
  std::this_thread::sleep_for(milliseconds(20));
  test::writeFile("w/a.bin", "written during the run");
  ASSERT_TRUE(watched_.watch(files({"w/b.bin", "w/a.bin"}), error)) << error;
  const std::string* written = watched_.changedSince(laterStart);
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(*written, "w/a.bin");

  // Replaced by a copy dated a day back, after the run opened it.
  const platform::FileStamp opened = platform::stampOf("w/other.bin");
  const std::int64_t copyStart = platform::stampClockNow();
  std::this_thread::sleep_for(milliseconds(20));
  test::writeFile("w/other.new", "a copy of another");
  fs::last_write_time("w/other.new", fs::file_time_type::clock::now() - hours(24));
  fs::rename("w/other.new", "w/other.bin");
  const FileToWatch seen{"w/other.bin", {opened.device, opened.node, true}, opened.size};
  ASSERT_TRUE(watched_.watch({seen}, error)) << error;
  const std::string* copied = watched_.changedSince(copyStart);
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(*copied, "w/other.bin");
}

// Keeping the last good pack (--keep-on-error, and every run of --watch):
// a run that reports any error replaces no chunk file, not even one written
// whole before the error; standard output is what any run prints.
class KeepOnError : public test::ScratchTest {};

TEST_F(KeepOnError, ARunWithAnErrorReplacesNoChunkFile) {
  write("a.bin", "aaa");
  write("one.chk", "old one");
  write("two.chk", "old two");
  options_.keepOnError = true;
  const test::RunResult r = compile(
      "chunk one.chk data a file a.bin } }\n"
      "chunk two.chk data a file a.bin } data m file missing.bin } }\n"
      "chunk new.chk data a file a.bin } }\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "creating chunk file one.chk - \n"
            "a : data a.bin saved. 3 bytes\n"
            "creating chunk file two.chk - \n"
            "a : data a.bin saved. 3 bytes\n"
            "(ID:m)missing.bin : unable to open file\n"
            "(ID:m)missing.bin : unable to open file\n"
            "creating chunk file new.chk - \n"
            "a : data a.bin saved. 3 bytes\n");
  EXPECT_TRUE(r.err.ends_with(
      "chunkc: note: no chunk file is replaced, as the run reported errors (the first: "
      "test.chs:2:59: error: cannot open source 'missing.bin': No such file or directory): "
      "each keeps its last good bytes\n"))
      << r.err;
  EXPECT_EQ(read("one.chk"), "old one");
  EXPECT_EQ(read("two.chk"), "old two");
  EXPECT_FALSE(fs::exists("new.chk"));
  EXPECT_EQ(test::namesIn("."), (std::vector<std::string>{"a.bin", "one.chk", "two.chk"}));

  // With no error, all of them are replaced.
  write("missing.bin", "m");
  const test::RunResult good = compile(
      "chunk one.chk data a file a.bin } }\n"
      "chunk two.chk data a file a.bin } data m file missing.bin } }\n");
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_EQ(test::splitRecords(read("one.chk")).size(), 1U);
  EXPECT_EQ(test::splitRecords(read("two.chk")).size(), 2U);
}

// A chunk file packed later in the same run reads as the run wrote it,
// though its target is not replaced yet.
TEST_F(KeepOnError, AChunkFileOfTheRunReadsAsWrittenWhenPackedLater) {
  write("a.bin", "aaa");
  write("one.chk", "old one");
  options_.keepOnError = true;
  const test::RunResult r = compile(
      "chunk one.chk data a file a.bin } }\n"
      "chunk two.chk data one file one.chk } data fresh file .\\three.chk } }\n"
      "chunk three.chk data a file a.bin } }\n");
  EXPECT_EQ(r.status, 1);  // three.chk is no file yet when two.chk packs it
  write("three.chk", "three");
  const test::RunResult good = compile(
      "chunk one.chk data a file a.bin } }\n"
      "chunk two.chk data one file .\\one.chk } }\n");
  EXPECT_EQ(good.status, 0) << good.err;
  const std::vector<test::RawRecord> records = test::splitRecords(read("two.chk"));
  ASSERT_EQ(records.size(), 1U);
  EXPECT_EQ(records[0].payload, read("one.chk"));
  EXPECT_EQ(test::splitRecords(records[0].payload).size(), 1U);
}

class WatchLoop : public test::ScratchTest {};

// The watch's own warnings (a folder that cannot be watched) are warnings of
// the run: --no-warnings hides them, and the summary counts them.
TEST_F(WatchLoop, WarningsFollowTheWarningOptions) {
  write("s.chs", "chunk out.chk data a file gone\\a.bin } }\n");
  const struct {
    std::vector<const char*> options;
    bool shown;
    const char* summary;
  } cases[] = {
      {{}, true, "1 warning"},
      {{"--no-warnings"}, false, "0 warnings"},
  };
  for (const auto& c : cases) {
    std::vector<const char*> args = {"--watch"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("s.chs");
    const CommandLine commandLine = parseCommandLine(static_cast<int>(args.size()), args.data());
    ASSERT_EQ(commandLine.action, CommandLine::Action::Compile);
    CapturingConsole console;
    platform::SystemDisk disk;
    platform::FolderWatch folders;
    EXPECT_EQ(watchAndRebuild(commandLine, disk, folders, console, 1), 1);
    const std::string& err = console.stderrText;
    EXPECT_EQ(err.find("chunkc: warning: cannot watch folder 'gone'") != std::string::npos, c.shown)
        << err;
    EXPECT_NE(err.find("chunkc: 0 records saved, 2 errors, " + std::string(c.summary) + " in "),
              std::string::npos)
        << err;
  }
}

}  // namespace
