// One run of chunkc as its options ask: a compile (or a listing), then the
// depfile. main runs it once; --watch runs it again on every change.
#pragma once

#include <cstddef>

#include "chunkc/run_options.h"
#include "compiler/diagnostics.h"
#include "compiler/run_files.h"
#include "console/console.h"
#include "platform/disk.h"

struct RunOutcome {
  std::size_t recordsSaved = 0;
  // The script, every source the run opened or tried to open, and every
  // chunk file it created.
  RunFiles files;
};

// Runs chunkc once, reporting through `diagnostics`, whose error count then
// decides the exit status.
RunOutcome runOnce(const RunOptions& options, platform::Disk& disk, Console& console,
                   Diagnostics& diagnostics);

// The exit status of a run that reported through `diagnostics`: 0 when it
// reported no error, 1 when it reported any.
inline int exitStatusOf(const Diagnostics& diagnostics) {
  return diagnostics.errorCount() == 0 ? 0 : 1;
}
