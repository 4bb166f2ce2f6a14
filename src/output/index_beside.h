// The index beside a chunk file (NAME.idx, see chunkfile/index_file.h): a
// game's archive opens a large chunk file cold from it without reading a
// page per record. It is made from the chunk file as it lies in place, read
// back the way a game reads it, and replaces an older index whole; a reader
// that meets the new chunk file with the old index finds they do not match
// and walks the records as ever.
#pragma once

#include <string>

#include "platform/disk.h"

// The index's path for the chunk file at `chunkPath`.
std::string indexPathBeside(const std::string& chunkPath);

// Writes the index of the chunk file at `chunkPath` beside it. False, with
// `error` saying why, when it cannot be made or written.
bool writeIndexBeside(platform::Disk& disk, const std::string& chunkPath, std::string& error);
