// chunkc --watch: runs as the command line asks, then again whenever the
// script or a source the last run opened or tried changes, until the
// process is interrupted (SIGINT, SIGTERM: status 128 + the signal).
#pragma once

#include <cstddef>

#include "cli/command_line.h"
#include "cli/console.h"
#include "platform/change_watch.h"

// Runs and watches. `maxRuns` ends the watch after that many runs, with the
// last run's status (0: never; for tests that watch in-process).
int watchAndRebuild(const CommandLine& commandLine, Console& console,
                    platform::FolderWatch& folders, std::size_t maxRuns = 0);

// The same, with the system's folder watch.
int watchAndRebuild(const CommandLine& commandLine, Console& console);
