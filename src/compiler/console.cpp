/*
 * Writes messages to standard output and errors to standard error, flushing standard output first
 * so that the two keep their order.
 */
#include "compiler/console.h"

#include <cstdio>

void StandardConsole::out(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void StandardConsole::err(std::string_view text) {
  std::fflush(stdout);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}
