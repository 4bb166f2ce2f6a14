// One run of chunkc as its command line asks: a compile (or a listing),
// then the depfile. main runs it once; --watch runs it again on every change.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/console.h"

struct RunOutcome {
  int status = 0;  // the exit status the run alone would end with
  std::size_t recordsSaved = 0;
  std::size_t errors = 0;
  std::size_t warnings = 0;
  // Every source the run opened or tried to open, and every chunk file it
  // created, as chunkc opened them; kept only where `keepPaths` asked.
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
};

// Runs chunkc once. `keepPaths` keeps the paths the run used in the outcome
// (for --watch); `keepLastGood` leaves a chunk file's target as it was when
// the run reported an error while the file was open, rather than move the
// new file over it.
RunOutcome runOnce(const CommandLine& commandLine, Console& console, bool keepPaths = false,
                   bool keepLastGood = false);
