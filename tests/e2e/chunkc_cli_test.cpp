// The chunkc binary as a user runs it: arguments, streams, exit status.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <string>
#include <thread>

#include "support/test_support.h"

namespace {

// The help that --help prints: the synopsis first, then every option with
// what it takes.
TEST(Cli, HelpAndVersion) {
  test::TempDir dir;
  auto help = test::runChunkc({"--help"}, dir.path());
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("usage: chunkc [OPTION]... [--] SCRIPT\n")) << help.out;
  for (const char* option :
       {"\n  --help ", "\n  --version ", "\n  --depfile FILE ", "\n  --sourcedir DIR ",
        "\n  --outdir DIR ", "\n  --jobs N ", "\n  --list-inputs ", "\n  --list-outputs ",
        "\n  --watch ", "\n  --watch-delay MS ", "\n  --keep-on-error ", "\n  --index ",
        "\n  --quiet ", "\n  --no-warnings ", "\n  --warnings-as-errors\n", "\n  --max-messages N ",
        "\n  -- "}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  EXPECT_NE(help.out.find("Exit status: 0 when the run reported no error, 1 when it reported any,\n"
                          "2 for a usage error.\n"),
            std::string::npos);
  EXPECT_EQ(help.err, "");

  // With no arguments at all, the same help goes to standard error.
  auto none = test::runChunkc({}, dir.path());
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, help.out);

  auto version = test::runChunkc({"--version"}, dir.path());
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("chunkc ", 0), 0U);
  EXPECT_EQ(version.out.back(), '\n');
  EXPECT_EQ(version.out.find('\n'), version.out.size() - 1);
}

#ifndef _WIN32
// A failed write to standard output is an error wherever it happens: in the
// compile below the flush before each error line is what fails, and the
// last flush finds nothing left to write.
TEST(Cli, StandardOutputThatCannotBeWritten) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  test::TempDir dir;
  test::writeFile(dir.path() / "s.chs", "chunk out.chk { data d { file missing.bin ; } }\n");
  const auto toFullDevice = [] {
    const int full = open("/dev/full", O_WRONLY);
    if (full < 0 || dup2(full, 1) < 0) _exit(127);
  };
  auto compile = test::runChunkc({"s.chs"}, dir.path(), toFullDevice);
  EXPECT_EQ(compile.status, 1);
  EXPECT_EQ(compile.err,
            "s.chs:1:45: error: cannot open source 'missing.bin': No such file or directory\n"
            "s.chs:1:47: error: this '}' retried record 'd' and so did not close chunk file "
            "'out.chk': cannot open source 'missing.bin': No such file or directory\n"
            "chunkc: error: cannot write standard output\n");

  for (const char* option : {"--help", "--version"}) {
    auto r = test::runChunkc({option}, dir.path(), toFullDevice);
    EXPECT_EQ(r.status, 1) << option;
    EXPECT_EQ(r.err, "chunkc: error: cannot write standard output\n") << option;
  }
}
#endif

TEST(Cli, ScriptThatCannotBeRead) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.path() / "folder");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"missing.chs"},
       "chunkc: error: cannot read script 'missing.chs': No such file or directory\n"},
      {{"folder"}, "chunkc: error: cannot read script 'folder': Is a directory\n"},
      {{"two", "words"},
       "chunkc: error: cannot read script 'two words': No such file or directory\n"},
  };
  for (const Case& c : cases) {
    auto r = test::runChunkc(c.args, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
#ifndef _WIN32
  if (geteuid() != 0) {
    test::writeFile(dir.path() / "locked.chs", "chunk x.chk");
    chmod((dir.path() / "locked.chs").c_str(), 0);
    auto r = test::runChunkc({"locked.chs"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "chunkc: error: cannot read script 'locked.chs': Permission denied\n");
  }
#endif
}

#ifndef _WIN32
// A script that is no regular file (a device, a pipe) is read up to its
// first NUL and no further, and at most so much of it: /dev/zero is an
// empty script at once, under a memory limit far below what reading it
// whole would take; a pipe that never ends is an error.
TEST(Cli, ScriptFromADeviceOrAPipe) {
  test::TempDir dir;
  // A script that is read whole would reach the limit. AddressSanitizer
  // reserves terabytes of address space for its shadow, so under it the
  // limit is left off and the bound on such a script alone is tested.
  const auto limitMemory = [] {
    if (test::kAddressSanitizer) return;
    struct rlimit limit {};
    limit.rlim_cur = limit.rlim_max = std::size_t{1} << 30;
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
  };
  if (std::filesystem::exists("/dev/zero")) {
    const auto zero = test::runChunkc({"/dev/zero"}, dir.path(), limitMemory);
    EXPECT_EQ(zero.status, 0) << zero.err;
    EXPECT_EQ(zero.err,
              "/dev/zero:1:1: warning: a NUL byte ends the script here and the rest is not read; "
              "a script is 8-bit text, not UTF-16\n");
  }

  const std::filesystem::path fifo = dir.path() / "script.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const auto feed = [&](const std::string& text, std::size_t times) {
    return std::thread([&fifo, text, times] {
      // chunkc stops reading an endless script: the write then fails
      // (EPIPE) rather than end the tests.
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
      const int out = open(fifo.c_str(), O_WRONLY);
      for (std::size_t i = 0; i < times && out >= 0; ++i) {
        if (write(out, text.data(), text.size()) != static_cast<ssize_t>(text.size())) break;
      }
      if (out >= 0) close(out);
    });
  };
  std::thread writer = feed("chunk piped.chk\n", 1);
  const auto piped = test::runChunkc({"script.fifo"}, dir.path());
  writer.join();
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, "creating chunk file piped.chk - \n");

  const std::string block(1 << 20, ' ');
  writer = feed(block, 300);
  const auto endless = test::runChunkc({"script.fifo"}, dir.path(), limitMemory);
  writer.join();
  EXPECT_EQ(endless.status, 1);
  EXPECT_EQ(endless.err,
            "chunkc: error: cannot read script 'script.fifo': the script is not a regular file "
            "and holds more than 256 MiB\n");
}
#endif

TEST(Cli, ArgumentsJoinIntoOnePath) {
  test::TempDir dir;
  test::writeFile(dir.path() / "my script.chs", "chunk out.chk data d file a.bin } }");
  test::writeFile(dir.path() / "a.bin", "abc");
  auto r = test::runChunkc({"my", "script.chs"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "creating chunk file out.chk - \nd : data a.bin saved. 3 bytes\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(test::readFile(dir.path() / "out.chk").size(), 271U);
}

// Quotes around the script path stay part of it: on Windows chunkc reads
// the raw command line verbatim instead of the arguments the start-up code
// splits (which would drop them).
TEST(Cli, QuotesStayPartOfTheScriptPath) {
  test::TempDir dir;
  test::writeFile(dir.path() / "s.chs", "chunk out.chk\n");
  auto r = test::runChunkc({"\"s.chs\""}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "chunkc: error: cannot read script '\"s.chs\"': No such file or directory\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.chk"));
}

TEST(Cli, ErrorsExitWithOneAfterTheWholeScript) {
  test::TempDir dir;
  test::writeFile(dir.path() / "s.chs",
                  "chunk out.chk data d file none.bin } data e file a.bin } }");
  test::writeFile(dir.path() / "a.bin", "abc");
  auto r = test::runChunkc({"s.chs"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "creating chunk file out.chk - \n"
            "(ID:d)none.bin : unable to open file\n"
            "e : data a.bin saved. 3 bytes\n");
  EXPECT_EQ(r.err, "s.chs:1:36: error: cannot open source 'none.bin': No such file or directory\n");
}

// --quiet leaves out the creating and saved lines, and nothing else: the
// unable-to-open lines, the errors, the chunk file and the exit status stay.
TEST(Cli, QuietPrintsOnlyWhatWentWrong) {
  test::TempDir dir;
  test::writeFile(dir.path() / "s.chs",
                  "chunk out.chk data d file none.bin } data e file a.bin } }");
  test::writeFile(dir.path() / "a.bin", "abc");
  const auto loud = test::runChunkc({"s.chs"}, dir.path());
  const std::string bytes = test::readFile(dir.path() / "out.chk");
  std::filesystem::remove(dir.path() / "out.chk");
  const auto quiet = test::runChunkc({"--quiet", "s.chs"}, dir.path());
  EXPECT_EQ(quiet.out, "(ID:d)none.bin : unable to open file\n");
  EXPECT_EQ(quiet.err, loud.err);
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(test::readFile(dir.path() / "out.chk"), bytes);
  EXPECT_EQ(bytes.size(), 4U + 264 + 3);
}

}  // namespace
