// Ids used twice in one chunk file: a game that looks a record up by its id
// finds only the first, and the language lets any id through.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

struct Compilation;

// The ids of the records written into the open chunk file, each with the
// record statement that first used it.
struct ChunkIds {
  std::unordered_map<std::string, std::size_t> firstUse;
};

// A `chunk` statement: a new file, with no ids yet.
void startChunkIds(Compilation& c);

// The pending record was written into the open chunk file: warns, at its
// record statement, when another record there has its id.
void checkRecordId(Compilation& c);
