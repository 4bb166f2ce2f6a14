// Writing chunk files: create one with its magic, append whole records, and
// never leave a partial record behind.
#pragma once

#include <cstdint>

#include "compiler/compiler.h"

// Makes `name` the current chunk file: closes the previous one, creates or
// empties the file and writes the magic. Reports a failure; no chunk file is
// open after one.
void createChunkFile(Compilation& c, const char* name);

// Appends the record for `source` (`size` bytes) with the state's id, path
// and properties. On a failed read or write the chunk file is cut back to
// its last whole record and the error is reported; returns false then.
bool appendRecord(Compilation& c, RecordKind kind, const platform::File& source,
                  std::uint64_t size);

// Closes the current chunk file, if any, reporting a failure to close.
void closeChunkFile(Compilation& c);
