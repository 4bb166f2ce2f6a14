/*
 * Builds a chunk file's index by opening the chunk file as an archive, asking it for its index
 * text and writing that text to the index path.
 */
#include "output/index_beside.h"

#include <optional>

#include "chunkfile/archive.h"
#include "chunkfile/index_file.h"

std::string indexPathBeside(const std::string& chunkPath) {
  return chunkfile::indexPathFor(chunkPath);
}

bool writeIndexBeside(platform::Disk& disk, const std::string& chunkPath, std::string& error) {
  chunkfile::Archive archive;
  if (!archive.open(chunkPath, error)) return false;
  const std::optional<std::string> index = archive.index(error);
  // The index file is written only when the archive produced an index.
  return index && disk.replaceWithText(indexPathBeside(chunkPath), *index, error);
}
