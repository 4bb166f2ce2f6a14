#include "compiler/console.h"

#include <cstdio>

// A failed write to standard output leaves the stream's error flag set;
// main checks it at the end. Standard error has nowhere to report to.
void StandardConsole::out(std::string_view text) {
  (void)std::fwrite(text.data(), 1, text.size(), stdout);
}

void StandardConsole::err(std::string_view text) {
  (void)std::fflush(stdout);
  (void)std::fwrite(text.data(), 1, text.size(), stderr);
  (void)std::fflush(stderr);
}
