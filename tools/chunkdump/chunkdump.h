// chunkdump: lists, verifies, dumps as JSON or HTML and unpacks chunk files.
#pragma once

#include "console/console.h"
#include "platform/disk.h"

// Runs chunkdump with `argv` (without the program name), reaching files
// through `disk`. Returns the exit status: 0 on success, 1 when a file is
// malformed or cannot be read or written, 2 for a usage error.
int runChunkdump(int argc, const char* const* argv, platform::Disk& disk, Console& console);
