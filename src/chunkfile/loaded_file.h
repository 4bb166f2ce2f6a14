// One chunk file as an Archive holds it: the bytes (mapped, or an image in
// memory that the caller keeps), the stamp of the file they came from, the
// record table built in one walk over them, and the damage that ended the
// walk early, if any. Never changed once loaded; archives share it, so the
// bytes stay mapped until the last archive that holds it lets it go.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "chunkfile/file_stamp.h"
#include "chunkfile/mapped_file.h"
#include "chunkfile/record_reader.h"
#include "chunkfile/record_table.h"

namespace chunkfile {

struct LoadedFile {
  explicit LoadedFile(std::uint64_t seed) : table(seed) {}

  std::string name;       // the path, or the name an image in memory was given
  bool fromFile = false;  // false: an image in memory, which cannot be reloaded
  MappedFile mapping;
  Bytes image;
  RecordTable table;
  std::optional<ReadError> damage;
  bool indexed = false;   // the records came from the index file, not a walk
  std::string indexNote;  // "" when there is no index file, else whether it was used

  // "NAME: " and the damage's message, or "" for a whole file.
  std::string damageText() const;
};

// Maps and walks the file at `path`. None, with `error` saying why, when it
// cannot be mapped; a file that is damaged (or no chunk file at all) loads
// with its damage noted.
std::shared_ptr<const LoadedFile> loadFile(const std::string& path, std::string& error);

// Walks an image in memory that outlives every archive that holds it.
std::shared_ptr<const LoadedFile> loadImage(Bytes image, std::string name);

}  // namespace chunkfile
