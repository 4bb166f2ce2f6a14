// Unpacking a chunk file: each payload into a file of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "chunkfile/record_reader.h"
#include "console/console.h"
#include "platform/disk.h"

// The file name for a record's payload: its index (four digits at least),
// its id and the extension of its source path, as in "0002-jump.wav". Ids and
// paths come from an untrusted file, so every byte but ASCII letters, digits,
// '-', '_' and '.' becomes '_', and the name always starts with the index:
// it is one plain name inside the folder, never "..", a path or a hidden file.
std::string extractName(std::size_t index, std::string_view id, std::string_view path);

// Writes every payload into `dir`, creating it if needed. A file that exists
// is reported and left alone, unless `replace`. Returns the exit status.
int extractRecords(platform::Disk& disk, Console& console, std::string_view name,
                   chunkfile::Bytes file, const std::string& dir, bool replace);
