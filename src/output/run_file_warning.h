// The warning for a chunk statement that would empty a file this run wrote
// already: a chunk file it created, or a source it packed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "compiler/diagnostics.h"
#include "compiler/run_files.h"
#include "platform/file.h"

// `name` as the script wrote it, `path` where it is; `identity` of the file
// there now, where known. Warns at `at` in the script.
void warnIfRunFile(Diagnostics& diagnostics, const RunFiles& files, std::string_view name,
                   const std::string& path, const platform::FileIdentity& identity, std::size_t at);
