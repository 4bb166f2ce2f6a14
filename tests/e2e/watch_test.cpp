// The whole edit-rebuild loop of a running `chunkc --watch`, as a user
// meets it: edits of every kind are repacked, an idle watch uses no
// processor time, and an interrupt ends it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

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
  ASSERT_TRUE(eventually([&] { return stderrCount("no chunk file is replaced") == 1; }))
      << read("watch.err");
  EXPECT_EQ(payloads(), "a=a22 b=b333 c=c1 ");
  write("c.bin", "c4444");  // and back
  ASSERT_TRUE(payloadsBecome("a=a22 b=b333 c=c4444 ")) << payloads();

  write("s.chs", script + "data d { file b.bin ; }\n}\n");  // the script gains a record
  ASSERT_TRUE(payloadsBecome("a=a22 b=b333 c=c4444 d=b333 ")) << payloads();

  // A typo: the skipped keyword leaves the brace after it to close the chunk
  // file early, and the records after it fail. The game keeps the last good
  // pack, not the two records before the typo.
  write("s.chs", "chunk out.chk\ndata a { file assets\\a.bin ; }\ndtaa b { file b.bin ; }\n" +
                     std::string("data c { file c.bin ; }\n}\n"));
  ASSERT_TRUE(eventually([&] { return stderrCount("no chunk file is replaced") == 2; }))
      << read("watch.err");
  EXPECT_EQ(payloads(), "a=a22 b=b333 c=c4444 d=b333 ");
  write("s.chs", script + "data d { file b.bin ; }\n}\n");  // mended
  ASSERT_TRUE(eventually([&] { return stderrCount("watching 4 files") == 7; }))
      << read("watch.err");
  kill(pid_, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(pid_, &status, 0), pid_);
  pid_ = -1;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_EQ(payloads(), "a=a22 b=b333 c=c4444 d=b333 ");
  EXPECT_EQ(stderrCount("chunkc: rebuilding: "), 7U) << read("watch.err");
}

// One folder under two spellings is one folder: the script named relative
// to the current folder and the sources under its absolute path (as Meson
// passes --sourcedir) both rebuild when edited; and a script that respells
// the folder of its sources keeps them watched.
TEST_F(WatchRun, OneFolderUnderTwoSpellingsIsWatchedOnce) {
  write("a.bin", "a1");
  write("s.chs", "chunk out.chk data a { file a.bin ; } }\n");
  start({"--watch", "--watch-delay", "50", "--sourcedir", fs::current_path().string(), "s.chs"});
  ASSERT_TRUE(payloadsBecome("a=a1 ")) << read("watch.err");
  write("s.chs", "chunk out.chk data b { file a.bin ; } }\n");  // the script, by its short name
  ASSERT_TRUE(payloadsBecome("b=a1 ")) << read("watch.err");
  write("a.bin", "a22");  // a source, by the long one
  ASSERT_TRUE(payloadsBecome("b=a22 ")) << read("watch.err");

  fs::create_directory("sub");
  write("sub/c.bin", "c1");
  write("s.chs", "chunk out.chk data c { file sub\\c.bin ; } }\n");
  ASSERT_TRUE(payloadsBecome("c=c1 ")) << read("watch.err");
  write("s.chs", "chunk out.chk data c { file .\\sub\\c.bin ; } }\n");  // the folder respelt
  ASSERT_TRUE(eventually([&] { return stderrCount("watching 2 files") == 5; }))
      << read("watch.err");
  write("sub/c.bin", "c333");
  EXPECT_TRUE(payloadsBecome("c=c333 ")) << read("watch.err");
}

// A source reached through symbolic links is rebuilt when the file it names
// is edited, in a folder of its own.
TEST_F(WatchRun, FollowsLinksToTheFilesTheyName) {
  fs::create_directory("real");
  write("real/x.bin", "x1");
  fs::create_symlink("real/x.bin", "hop.bin");
  fs::create_symlink("hop.bin", "link.bin");
  write("s.chs", "chunk out.chk data x { file link.bin ; } }\n");
  start({"--watch", "--watch-delay", "50", "s.chs"});
  ASSERT_TRUE(payloadsBecome("x=x1 ")) << read("watch.err");
  write("real/x.bin", "x22");
  EXPECT_TRUE(payloadsBecome("x=x22 ")) << read("watch.err");
}

// A source replaced while the run reads it by a copy that keeps an older
// time of writing (cp -p, tar x, rsync -t) is a change. The run is held in
// its first record by a FIFO as its chunk file, which takes what chunkc
// writes only as fast as this test reads it.
TEST_F(WatchRun, SeesASourceReplacedByAnOlderCopyDuringTheRun) {
  write("a.bin", std::string(std::size_t{512} * 1024, 'a'));
  write("s.chs", "chunk out.fifo data a { file a.bin ; } }\n");
  ASSERT_EQ(mkfifo("out.fifo", 0600), 0);
  const int reader = open("out.fifo", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  start({"--watch", "--watch-delay", "50", "s.chs"});
  // The pipe holds 64 KiB: once it is full, chunkc waits in the record.
  ASSERT_TRUE(eventually([&] {
    int queued = 0;
    return ioctl(reader, FIONREAD, &queued) == 0 && queued >= 60 * 1024;
  }));
  write("a.new", std::string(std::size_t{512} * 1024, 'A'));
  fs::last_write_time("a.new", fs::last_write_time("a.bin") - std::chrono::hours(24));
  fs::rename("a.new", "a.bin");
  const auto drain = [&] {
    char buffer[64 * 1024];
    while (::read(reader, buffer, sizeof buffer) > 0) {
    }
  };
  EXPECT_TRUE(eventually([&] {
    drain();
    return stderrCount("chunkc: rebuilding: a.bin changed") == 1;
  })) << read("watch.err");
  close(reader);
}

// The run's own chunk file, packed again under another spelling, is no
// source to watch: a run does not start the next.
TEST_F(WatchRun, ItsOwnChunkFilesDoNotStartARun) {
  write("s.bin", "s");
  write("s.chs",
        "chunk a.chk data x { file s.bin ; } }\n"
        "chunk b.chk data y { file .\\a.chk ; } }\n");
  start({"--watch", "--watch-delay", "50", "s.chs"});
  ASSERT_TRUE(eventually([&] { return stderrCount("watching 2 files") == 1; }))
      << read("watch.err");
  std::this_thread::sleep_for(seconds(2));
  EXPECT_EQ(stderrCount("chunkc: rebuilding: "), 0U) << read("watch.err");
}

// An export that rewrites many files, one after the other, makes one run
// once they have all been quiet for the delay.
TEST_F(WatchRun, ABurstOfChangesMakesOneRun) {
  constexpr int kFiles = 100;
  std::string script = "chunk out.chk\n";
  for (int i = 0; i < kFiles; ++i) {
    write("f" + std::to_string(i) + ".bin", "1");
    script += "data d" + std::to_string(i) + " { file f" + std::to_string(i) + ".bin ; }\n";
  }
  write("s.chs", script + "}\n");
  start({"--watch", "--watch-delay", "1000", "s.chs"});
  ASSERT_TRUE(eventually([&] { return stderrCount("watching 101 files") == 1; }))
      << read("watch.err");
  for (int i = 0; i < kFiles; ++i) {
    write("f" + std::to_string(i) + ".bin", "22");
    std::this_thread::sleep_for(milliseconds(10));
  }
  ASSERT_TRUE(eventually([&] { return stderrCount("watching 101 files") == 2; }))
      << read("watch.err");
  std::this_thread::sleep_for(seconds(2));
  EXPECT_EQ(stderrCount("chunkc: rebuilding: "), 1U) << read("watch.err");
  for (const test::RawRecord& r : test::splitRecords(read("out.chk"))) EXPECT_EQ(r.payload, "22");
}

}  // namespace
