// How chunkdump reports a problem: "chunkdump: error: TEXT" on standard error.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"

void reportError(Console& console, std::string_view text);

// "FILE: TEXT": a problem with one file.
void reportFileError(Console& console, std::string_view file, std::string_view text);
