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
  // A run that reports any error replaces no chunk file: every target keeps
  // its last good bytes (--keep-on-error, and always for --watch).
  bool keepOnError = false;
  // Each chunk file gets an index beside it (--index).
  bool writeIndex = false;
  // A C++ header naming every record of the run's chunk files (--header);
  // empty when none is asked for.
  std::string headerPath;
};
