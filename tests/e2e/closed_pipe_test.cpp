// A reader that goes away early (`chunkdump game.chk | head -1`) ends both
// programs quietly, as a closed pipe ends cat: by SIGPIPE, with nothing on
// standard error. A full disk on standard output is still an error (see
// Cli.StandardOutputThatCannotBeWritten).
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// Standard output is a pipe whose reading end is already closed.
void closedPipeAsStandardOutput() {
  int ends[2];
  if (pipe(ends) != 0 || dup2(ends[1], 1) < 0) _exit(127);
  close(ends[0]);
  close(ends[1]);
}

class ClosedPipe : public test::ScratchTest {};

TEST_F(ClosedPipe, EndsBothProgramsQuietly) {
  // Enough records that a listing fills the stream's buffer and fails
  // while it is written, not only at the final flush.
  std::string script = "chunk out.chk {\n";
  for (int i = 0; i < 400; ++i) {
    script += "  data record_with_a_long_name_" + std::to_string(i) + " { file a.bin ; }\n";
  }
  write("s.chs", script + "}\n");
  write("a.bin", "abc");
  ASSERT_EQ(test::runChunkc({"s.chs"}, dir()).status, 0);
  const std::string packed = read("out.chk");

  const struct {
    bool chunkdump;
    std::vector<std::string> args;
  } cases[] = {
      {false, {"--list-inputs", "s.chs"}},
      {false, {"--help"}},
      {false, {"s.chs"}},
      {true, {"out.chk"}},
      {true, {"--json", "out.chk"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    const test::RunResult r =
        c.chunkdump ? test::runProgram(CHUNKDUMP_BINARY, c.args, dir(), closedPipeAsStandardOutput)
                    : test::runChunkc(c.args, dir(), closedPipeAsStandardOutput);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 128 + SIGPIPE);
  }
  // The compile that ended so left its chunk file's target as it was.
  EXPECT_EQ(read("out.chk"), packed);
}

}  // namespace
