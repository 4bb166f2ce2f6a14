// chunkdump: lists, verifies, dumps as JSON or HTML and unpacks chunk files.
#pragma once

#include "cli/console.h"

// Runs chunkdump with `argv` (without the program name). Returns the exit
// status: 0 on success, 1 when a file is malformed or cannot be read or
// written, 2 for a usage error.
int runChunkdump(int argc, const char* const* argv, Console& console);
