#include "console/console.h"

#include <cstdio>
#include <string>

// A failed write to standard output leaves the stream's error flag set;
// finishStandardOutput checks it at the end. Standard error has nowhere to
// report to.
void StandardConsole::out(std::string_view text) {
  (void)std::fwrite(text.data(), 1, text.size(), stdout);
}

void StandardConsole::err(std::string_view text) {
  (void)std::fflush(stdout);
  (void)std::fwrite(text.data(), 1, text.size(), stderr);
  (void)std::fflush(stderr);
}

int finishStandardOutput(Console& console, std::string_view program, int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    console.err(std::string(program) + ": error: cannot write standard output\n");
    return 1;
  }
  return status;
}
