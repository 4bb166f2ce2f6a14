// What a run packed, chunk file by chunk file: each record's id and kind in
// the order of the file, so that a record's place in its list is its index
// there. chunkc --header names them from this.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "chunkfile/format.h"

struct PackedRecord {
  std::string id;  // up to the id field's NUL, as a reader sees it
  chunkfile::RecordKind kind = chunkfile::RecordKind::Data;
  std::size_t at = 0;  // where its '}' stands in the script
};

struct PackedChunkFile {
  std::string name;  // as the script wrote it
  std::string path;  // as the run created it (see platform::pathUnder)
  std::vector<PackedRecord> records;
};
