// One run in-process, on a disk that fails where a test asks: every file
// operation of a run goes through the disk it is given, so each failure is
// reported as the user would see it, on every system.
#include "chunkc/run.h"

#include <gtest/gtest.h>

#include <string>

#include "support/capturing_console.h"
#include "support/test_support.h"

namespace {

// Each override calls the real disk unless its switch is set, so a test fails just one operation
// and the rest of the run goes on as usual.
class FailingDisk : public platform::SystemDisk {
 public:
  bool failScript = false;
  std::string failSource;  // the source path whose open fails
  bool failDepfile = false;

  std::optional<platform::FileBytes> readScript(const std::string& path,
                                                std::string& error) override {
    if (!failScript) return SystemDisk::readScript(path, error);
    error = "Input/output error";
    return std::nullopt;
  }
  std::optional<platform::OpenedFile> openSource(const std::string& path,
                                                 const platform::OutputsInFlight& outputs,
                                                 std::string& error) override {
    if (path != failSource) return SystemDisk::openSource(path, outputs, error);
    error = "Permission denied";
    return std::nullopt;
  }
  bool replaceWithText(const std::string& path, const std::string& text,
                       std::string& error) override {
    if (!failDepfile) return SystemDisk::replaceWithText(path, text, error);
    error = "No space left on device";
    return false;
  }
};

class Run : public test::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    write("s.chs", "chunk out.chk data a file a.bin } data b file b.bin } }\n");
    write("a.bin", "aaa");
    write("b.bin", "bb");
    runOptions_.scriptPath = "s.chs";
    runOptions_.depfilePath = "out.d";
    runOptions_.jobs = 1;
  }

  // Each call gets a fresh console and diagnostics. The status comes from the diagnostics, and
  // runOnce's own return value is not used.
  test::RunResult run() {
    CapturingConsole console;
    Diagnostics diagnostics(console, runOptions_.scriptPath);
    (void)runOnce(runOptions_, disk_, console, diagnostics);
    return {exitStatusOf(diagnostics), console.stdoutText, console.stderrText, console.merged};
  }

  RunOptions runOptions_;
  FailingDisk disk_;
};

// An unreadable script is the only message, and no chunk file is created.
TEST_F(Run, ScriptThatCannotBeReadIsTheOneError) {
  disk_.failScript = true;
  const test::RunResult r = run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "chunkc: error: cannot read script 's.chs': Input/output error\n");
  EXPECT_FALSE(std::filesystem::exists("out.chk"));
}

// Column 33 is the '}' that closes "data a file a.bin". Record b is still saved after a's source
// fails.
TEST_F(Run, SourceThatCannotBeOpenedIsReportedAtItsBrace) {
  disk_.failSource = "a.bin";
  const test::RunResult r = run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "creating chunk file out.chk - \n"
            "(ID:a)a.bin : unable to open file\n"
            "b : data b.bin saved. 2 bytes\n");
  EXPECT_EQ(r.err, "s.chs:1:33: error: cannot open source 'a.bin': Permission denied\n");
  // Tried, it stays in the depfile: creating or fixing it rebuilds.
  EXPECT_NE(read("out.d").find("/a.bin"), std::string::npos) << read("out.d");
}

// The failed replace leaves the old depfile bytes in place, while the chunk file is still written
// with both records.
TEST_F(Run, DepfileThatCannotBeReplacedKeepsItsOldBytes) {
  write("out.d", "old rule\n");
  disk_.failDepfile = true;
  const test::RunResult r = run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "chunkc: error: cannot write depfile 'out.d': No space left on device\n");
  EXPECT_EQ(read("out.d"), "old rule\n");
  EXPECT_EQ(test::splitRecords(read("out.chk")).size(), 2U);
}

}  // namespace
