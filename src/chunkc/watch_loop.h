// chunkc --watch: runs as the command line asks, then again whenever the
// script or a source the last run opened or tried changes, until the
// process is interrupted (SIGINT, SIGTERM: status 128 + the signal).
#pragma once

#include <cstddef>

#include "chunkc/command_line.h"
#include "console/console.h"
#include "platform/change_watch.h"
#include "platform/disk.h"

// Runs and watches. `maxRuns` ends the watch after that many runs, with the
// last run's status (0: never; for tests that watch in-process).
int watchAndRebuild(const CommandLine& commandLine, platform::Disk& disk,
                    platform::FolderWatch& folders, Console& console, std::size_t maxRuns = 0);
