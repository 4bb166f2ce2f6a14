#include "console/console.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/process.h"

namespace {

// A reader that went away (`chunkdump game.chk | head -1`) wants no more:
// the program ends at once, quietly, as cat and ls do.
void endIfReaderGone(bool failed) {
  if (failed && errno == EPIPE) platform::endForClosedOutput();
}

}  // namespace

// A failed write to standard output leaves the stream's error flag set;
// finishStandardOutput checks it at the end. Standard error has nowhere to
// report to.
void StandardConsole::out(std::string_view text) {
  errno = 0;
  endIfReaderGone(std::fwrite(text.data(), 1, text.size(), stdout) != text.size());
}

void StandardConsole::err(std::string_view text) {
  errno = 0;
  endIfReaderGone(std::fflush(stdout) != 0);
  (void)std::fwrite(text.data(), 1, text.size(), stderr);
  (void)std::fflush(stderr);
}

int finishStandardOutput(Console& console, std::string_view program, int status) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  endIfReaderGone(!flushed);
  if (!flushed || std::ferror(stdout) != 0) {
    console.err(std::string(program) + ": error: cannot write standard output\n");
    return 1;
  }
  return status;
}
