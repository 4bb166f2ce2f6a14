// Crash safety: a chunk file replaces its target whole when it is closed, so
// that a killed run, a closed standard stream or a second run never costs a
// good file; and the end state after a run is what writing in place gave.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/process.h"
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "output/chunk_file_writer.h"
#include "platform/disk.h"
#include "platform/temporary_file.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

using test::recordHead;

using test::namesIn;

class EndStates : public test::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    write("a.bin", "aaa");
  }
};

const std::string kOld = "CHNK" + recordHead("old", "old.bin", 0, 1) + "o";
const std::string kNew = "CHNK" + recordHead("a", "a.bin", 0, 3) + "aaa";

// What a user sees of chunk file bytes: "ID PATH PAYLOAD" for each record
// (the fields up to their NUL; the stale bytes after it vary).
std::string records(const std::string& bytes) {
  std::string text;
  for (const test::RawRecord& r : test::splitRecords(bytes)) {
    text.append(r.id, 0, r.id.find('\0'));
    text += " ";
    text.append(r.path, 0, r.path.find('\0'));
    text += " " + r.payload + "\n";
  }
  return text;
}

// Each case prepares the folder, compiles its script and checks what the
// run left; whatever it was, nothing else is left beside it.
TEST_F(EndStates, AsWritingInPlaceLeftThem) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::string script;
    std::string err;  // what the run reports
    std::function<void()> check;
  };
  std::vector<Case> cases = {
      {"an existing file is replaced whole", [&] { write("out.chk", kOld); },
       "chunk out.chk data a file a.bin } }", "", [&] { EXPECT_EQ(read("out.chk"), kNew); }},
      {"the old file at the name is no source", [&] { write("out.chk", kOld); },
       "chunk out.chk data o file out.chk } data a file a.bin } }",
       "test.chs:1:35: error: cannot open source 'out.chk': it is the chunk file being written\n",
       [&] { EXPECT_EQ(records(read("out.chk")), "a a.bin aaa\n"); }},
      {"a chunk file closed earlier is a source with its final bytes", [] {},
       "chunk a.chk data a file a.bin } chunk b.chk data c file a.chk } }", "",
       [&] {
         EXPECT_EQ(read("a.chk"), kNew);
         EXPECT_EQ(read("b.chk"), "CHNK" + recordHead("c", "a.chk", 0, 271) + kNew);
       }},
#ifndef _WIN32
      {"an existing file keeps its permission bits",
       [&] {
         write("out.chk", kOld);
         fs::permissions("out.chk", fs::perms::owner_read | fs::perms::owner_write |
                                        fs::perms::group_read | fs::perms::others_write);
       },
       "chunk out.chk data a file a.bin } }", "",
       [&] {
         struct stat st {};
         ASSERT_EQ(stat("out.chk", &st), 0);
         EXPECT_EQ(st.st_mode & 07777, 0642U);
         EXPECT_EQ(read("out.chk"), kNew);
       }},
      {"a new file gets 0666 less the umask", [] {}, "chunk out.chk data a file a.bin } }", "",
       [&] {
         const mode_t mask = umask(0);
         umask(mask);
         struct stat st {};
         ASSERT_EQ(stat("out.chk", &st), 0);
         EXPECT_EQ(st.st_mode & 07777, 0666U & ~mask);
       }},
      {"a link stays a link, the file it names takes the bytes",
       [&] {
         fs::create_directory("real");
         write("real/out.chk", kOld);
         fs::create_symlink("real/out.chk", "link.chk");
       },
       "chunk link.chk data a file a.bin } }", "",
       [&] {
         EXPECT_TRUE(fs::is_symlink("link.chk"));
         EXPECT_EQ(read("real/out.chk"), kNew);
         EXPECT_EQ(namesIn("real"), std::vector<std::string>{"out.chk"});
       }},
      {"a dangling link creates the file it names",
       [] { fs::create_symlink("made.chk", "link.chk"); }, "chunk link.chk data a file a.bin } }",
       "",
       [&] {
         EXPECT_TRUE(fs::is_symlink("link.chk"));
         EXPECT_EQ(read("made.chk"), kNew);
       }},
      {"a file with two hard links is replaced whole, its other name keeping the old bytes",
       [&] {
         write("out.chk", kOld);
         fs::create_hard_link("out.chk", "other.chk");
       },
       "chunk out.chk data o file other.chk } data a file a.bin } }",
       "test.chs:1:37: error: cannot open source 'other.chk': it is the chunk file being written\n",
       [&] {
         EXPECT_EQ(records(read("out.chk")), "a a.bin aaa\n");
         EXPECT_EQ(read("other.chk"), kOld);
         EXPECT_FALSE(fs::equivalent("out.chk", "other.chk"));
       }},
      {"a device is written as it is", [] {}, "chunk \\dev\\null data a file a.bin } }", "",
       [] { EXPECT_TRUE(fs::is_character_file("/dev/null")); }},
      {"a FIFO that no program reads is no chunk file",
       [] { ASSERT_EQ(mkfifo("out.chk", 0600), 0); }, "chunk out.chk data a file a.bin } }",
       "test.chs:1:7: error: cannot create chunk file 'out.chk': it is a FIFO that no program "
       "reads\n"
       "test.chs:1:33: error: record 'a' (a.bin) not written: no chunk file is open\n",
       [] { EXPECT_TRUE(fs::is_fifo("out.chk")); }},
#endif
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : namesIn(dir())) {
      if (name != "a.bin") fs::remove_all(name);
    }
    c.prepare();
    const std::vector<std::string> before = namesIn(dir());
    const auto r = test::compileText(c.script);
    EXPECT_EQ(r.err, c.err);
    c.check();
    // Only the chunk files are new.
    for (const std::string& name : namesIn(dir())) {
      if (std::find(before.begin(), before.end(), name) == before.end()) {
        EXPECT_EQ(fs::path(name).extension(), ".chk") << name;
      }
    }
  }
}

// A run that stops between the chunk statement and its close leaves the
// target as it was (where the system lets another open it meanwhile).
TEST_F(EndStates, TargetKeepsItsBytesUntilTheClose) {
  write("out.chk", kOld);
  platform::SystemDisk disk;
  ChunkFileWriter writer(disk, false);
  std::string error;
  ASSERT_EQ(writer.create("out.chk", "out.chk", {}, error), ChunkFileWriter::Start::Created)
      << error;
#ifndef _WIN32
  EXPECT_EQ(read("out.chk"), kOld);
#endif
  ASSERT_TRUE(writer.close(error)) << error;
  EXPECT_EQ(read("out.chk"), "CHNK");
  EXPECT_EQ(namesIn(dir()), (std::vector<std::string>{"a.bin", "out.chk"}));
}

// A `file` path that was cut names another file: it is never opened, and
// the record stays pending until a `file` statement names a whole path.
TEST_F(EndStates, CutPathIsNeverOpened) {
  const std::string cut(ScriptReader::kMaxTokenSize, 'p');
  write(cut, "wrong bytes");
  const std::string script = "chunk out.chk data d file " + cut + "ppppp } file a.bin } }";
  const auto r = compile(script);
  EXPECT_EQ(r.out, "creating chunk file out.chk - \n(ID:d)" + cut +
                       " : unable to open file\nd : data a.bin saved. 3 bytes\n");
  EXPECT_EQ(r.err,
            "test.chs:1:27: error: token longer than 255 bytes; cut to its first 255\n"
            "test.chs:1:288: error: cannot open source '" +
                cut + "': path longer than 255 bytes\n");
  EXPECT_EQ(records(read("out.chk")), "d a.bin aaa\n");
}

// A chunk statement that names the script, in any spelling, is refused as
// a chunk file that cannot be created: the script stays as it was.
TEST(ScriptAsChunkFile, IsRefused) {
  std::vector<std::string> spellings = {"s.chs", ".\\s.chs"};
#ifndef _WIN32
  spellings.push_back("link.chs");
#endif
  for (const std::string& spelling : spellings) {
    test::TempDir dir;
    test::writeFile(dir.path() / "a.bin", "aaa");
#ifndef _WIN32
    fs::create_symlink("s.chs", dir.path() / "link.chs");
#endif
    const std::string script = "chunk " + spelling + " data a file a.bin }\n";
    test::writeFile(dir.path() / "s.chs", script);
    const auto r = test::runChunkc({"s.chs"}, dir.path());
    EXPECT_EQ(r.status, 1) << spelling;
    EXPECT_EQ(r.out, "creating chunk file " + spelling + " - \n");
    EXPECT_EQ(r.err, "s.chs:1:7: error: cannot create chunk file '" + spelling +
                         "': it is the script\n"
                         "s.chs:1:" +
                         std::to_string(script.size() - 1) +
                         ": error: record 'a' (a.bin) not written: no chunk file is open\n");
    EXPECT_EQ(test::readFile(dir.path() / "s.chs"), script) << spelling;
  }
}

#ifndef _WIN32

constexpr std::size_t kLargeSize = std::size_t{2} << 20;

// A folder with a script packing three large sources into out.chk.
class LargeRun : public test::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    for (char c : {'x', 'y', 'z'}) write(std::string(1, c) + ".bin", std::string(kLargeSize, c));
    write("s.chs", "chunk out.chk data x file x.bin } data y file y.bin } data z file z.bin } }\n");
  }

  // Starts chunkc on `script` in the scratch folder, its output dropped.
  static pid_t start(const char* script) {
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_WRONLY);
      if (null < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0) _exit(127);
      execl(CHUNKC_BINARY, CHUNKC_BINARY, script, static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }

  static int statusOf(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
};

// Killed at any instant, SIGKILL included, a run leaves the target either
// as it was or complete; after SIGTERM nothing else is left beside it.
TEST_F(LargeRun, KilledAtAnyInstantLeavesTheOldFileOrTheNewOne) {
  // The quickest of three whole runs, each over an old file, as below.
  auto runTime = std::chrono::steady_clock::duration::max();
  for (int i = 0; i < 3; ++i) {
    write("out.chk", kOld);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(statusOf(start("s.chs")), 0);
    runTime = std::min(runTime, std::chrono::steady_clock::now() - started);
  }
  const std::string complete = read("out.chk");
  ASSERT_EQ(test::splitRecords(complete).size(), 3U);

  // The same instants on every run of the test.
  std::mt19937 random(20240613);  // NOLINT(cert-msc32-c,cert-msc51-cpp)
  std::uniform_int_distribution<long long> instant(
      0, std::chrono::duration_cast<std::chrono::microseconds>(runTime).count() * 5 / 4);
  int old = 0;
  int whole = 0;
  for (int i = 0; i < 30; ++i) {
    const int signal = i % 2 == 0 ? SIGKILL : SIGTERM;
    // SIGKILL in the instant between the new file's naming and its move
    // over the target can leave it beside the target; nothing else can.
    for (const std::string& name : namesIn(dir())) {
      if (name.starts_with(".out.chk.")) fs::remove(dir() / name);
    }
    write("out.chk", kOld);
    const pid_t pid = start("s.chs");
    std::this_thread::sleep_for(std::chrono::microseconds(instant(random)));
    kill(pid, signal);
    const int status = statusOf(pid);
    const std::string bytes = read("out.chk");
    ASSERT_TRUE(bytes == kOld || bytes == complete) << "run " << i << ": " << bytes.size();
    (bytes == kOld ? old : whole)++;
    if (signal == SIGTERM) {
      EXPECT_TRUE(status == 0 || status == 128 + SIGTERM) << "run " << i << ": " << status;
      EXPECT_EQ(namesIn(dir()),
                (std::vector<std::string>{"out.chk", "s.chs", "x.bin", "y.bin", "z.bin"}))
          << "run " << i;
    }
  }
  // The instants spread over the run: some runs were cut short.
  EXPECT_GT(old, 0);
}

// Two runs on one chunk file: each writes its own file, and the last to
// finish leaves it complete.
TEST_F(LargeRun, ConcurrentRunsLeaveOneCompleteFile) {
  write("t.chs", "chunk out.chk data z file z.bin } data y file y.bin } }\n");
  ASSERT_EQ(statusOf(start("t.chs")), 0);
  const std::string second = read("out.chk");
  ASSERT_EQ(statusOf(start("s.chs")), 0);
  const std::string first = read("out.chk");
  for (int i = 0; i < 3; ++i) {
    const pid_t a = start("s.chs");
    const pid_t b = start("t.chs");
    EXPECT_EQ(statusOf(a), 0);
    EXPECT_EQ(statusOf(b), 0);
    const std::string bytes = read("out.chk");
    EXPECT_TRUE(bytes == first || bytes == second) << bytes.size();
  }
  EXPECT_EQ(namesIn(dir()),
            (std::vector<std::string>{"out.chk", "s.chs", "t.chs", "x.bin", "y.bin", "z.bin"}));
}

// chunkdump unpacks a file that another program cuts and writes again all
// the while: it reports what it read, and is never killed for it (a
// mapping of the file would die of SIGBUS here).
TEST_F(LargeRun, ChunkdumpSurvivesAFileCutWhileItReads) {
  ASSERT_EQ(statusOf(start("s.chs")), 0);
  const std::string complete = read("out.chk");
  std::atomic<bool> done{false};
  std::thread cutter([&] {
    while (!done) {
      const int fd = open((dir() / "out.chk").c_str(), O_WRONLY | O_TRUNC);
      if (fd < 0) continue;
      const ssize_t written = ::write(fd, complete.data(), complete.size());
      (void)written;  // a short file is what the test wants anyway
      close(fd);
    }
  });
  for (int i = 0; i < 10; ++i) {
    const auto r = test::runChunkdump({"--force", "--extract", "x", "out.chk"}, dir());
    EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status;
    if (r.status == 1) {
      EXPECT_EQ(r.err.rfind("chunkdump: error: out.chk: ", 0), 0U) << r.err;
    }
  }
  done = true;
  cutter.join();
}

// With a standard stream closed, no file takes its descriptor: the chunk
// file holds only records, and chunkdump's extracted files only payloads.
TEST(ClosedStreams, NoFileTakesTheirPlace) {
  const std::string expected = "CHNK" + recordHead("a", "a.bin", 0, 3) + "aaa";
  for (const std::vector<int>& closed : {std::vector<int>{1}, {2}, {0, 1, 2}}) {
    test::TempDir dir;
    test::writeFile(dir.path() / "a.bin", "aaa");
    test::writeFile(dir.path() / "s.chs",
                    "chunk out.chk data a file a.bin } data m file m.bin }\n");
    const auto closeThem = [&] {
      for (const int fd : closed) close(fd);
    };
    const auto r = test::runChunkc({"s.chs"}, dir.path(), closeThem);
    EXPECT_EQ(r.status, 1) << closed.size();
    EXPECT_EQ(test::readFile(dir.path() / "out.chk"), expected) << closed.size();
    const auto x =
        test::runProgram(CHUNKDUMP_BINARY, {"--extract", "x", "out.chk"}, dir.path(), closeThem);
    EXPECT_EQ(x.status, 0) << closed.size();
    EXPECT_EQ(test::readFile(dir.path() / "x" / "0000-a.bin"), "aaa") << closed.size();
  }
}

// A small file system of its own, mounted for one test and unmounted after;
// where this process may not mount, the test is skipped.
class SmallFileSystem {
 public:
  SmallFileSystem(const fs::path& at, const char* size) : at_(at) {
    fs::create_directory(at);
    mounted_ = test::runProgram(
                   "/bin/mount",
                   {"-t", "tmpfs", "-o", std::string("size=") + size, "tmpfs", at.string()}, ".")
                   .status == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) (void)test::runProgram("/bin/umount", {at_.string()}, ".");
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool mounted() const { return mounted_; }

 private:
  fs::path at_;
  bool mounted_ = false;
};

// A full disk costs the game nothing: a pack that no longer fits beside its
// old self (which holds the room until it is replaced) is dropped, and the
// complete old pack stays, not a 4-byte one.
TEST(FullDisk, KeepsTheLastGoodPack) {
  test::TempDir dir;
  SmallFileSystem small(dir.path() / "small", "2m");
  if (!small.mounted()) GTEST_SKIP() << "cannot mount a file system here";
  // The sources stay outside: the 1.4 MB pack alone fits the 2 MB.
  const fs::path folder = dir.path() / "small";
  test::writeFile(folder / "s.chs", "chunk game.chk data a file a.bin } data b file b.bin } }\n");
  test::writeFile(dir.path() / "a.bin", std::string(std::size_t{700} * 1024, 'a'));
  test::writeFile(dir.path() / "b.bin", std::string(std::size_t{700} * 1024, 'b'));
  const auto first = test::runChunkc({"--sourcedir", dir.path().string(), "s.chs"}, folder);
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string good = test::readFile(folder / "game.chk");
  ASSERT_EQ(test::splitRecords(good).size(), 2U);

  // A source changes; the new pack has no room beside the old one.
  test::writeFile(dir.path() / "a.bin", std::string(std::size_t{700} * 1024, 'A'));
  const auto second = test::runChunkc({"--sourcedir", dir.path().string(), "s.chs"}, folder);
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.out, "creating chunk file game.chk - \n");
  EXPECT_EQ(second.err,
            "s.chs:1:34: error: chunk file 'game.chk' keeps its last good bytes: writing it "
            "failed: No space left on device\n"
            "s.chs:1:54: error: record 'b' (b.bin) not written: no chunk file is open\n");
  EXPECT_TRUE(test::readFile(folder / "game.chk") == good);
  EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"game.chk", "s.chs"}));
}

// SIGINT, SIGTERM and SIGHUP remove the named temporary file and end the
// run with status 128 + the signal number.
TEST(Interrupt, RemovesTheNamedTemporaryFile) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    test::TempDir dir;
    const pid_t pid = fork();
    if (pid == 0) {
      platform::exitOnInterrupt();
      platform::File file;
      std::string temporary;
      std::string error;
      if (!platform::createTemporaryBeside((dir.path() / "out.chk").string(), file, temporary,
                                           error) ||
          !fs::exists(temporary))
        _exit(1);
      (void)kill(getpid(), signal);
      _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << signal;
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
    EXPECT_TRUE(namesIn(dir.path()).empty()) << signal;
  }
}

#endif

}  // namespace
