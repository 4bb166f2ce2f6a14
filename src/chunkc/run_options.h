// What one run of chunkc does, as its command line set it once.
#pragma once

#include <string>

#include "compiler/diagnostics.h"

// Threads that read sources when --jobs is not given: see
// docs/performance.md for the measurements behind it.
inline constexpr unsigned kDefaultJobs = 4;
inline constexpr unsigned kMaxJobs = 64;
// Errors and warnings printed when --max-messages is not given: a screen's
// worth, as compilers cap theirs; the rest are counted in one line.
inline constexpr unsigned kDefaultMaxMessages = 20;
inline constexpr unsigned kMostMaxMessages = 1000000;

struct RunOptions {
  // Instead of packing, print the paths a run would open or create.
  enum class Listing { None, Inputs, Outputs };

  std::string scriptPath;
  std::string depfilePath;  // empty when no depfile is asked for
  // Where the script's relative `file` and `chunk` paths are taken from;
  // empty for the folder chunkc runs in.
  std::string sourceDir;
  std::string outDir;
  Listing listing = Listing::None;
  unsigned jobs = kDefaultJobs;  // threads that read sources
  WarningMode warnings = WarningMode::Show;
  unsigned maxMessages = kDefaultMaxMessages;  // 0: no cap
  // No "creating chunk file" and "saved" lines on standard output.
  bool quiet = false;
  // A chunk file during whose writing the run reported an error leaves its
  // target as it was, rather than be moved over it (--watch).
  bool keepLastGood = false;
};
