// The C++ header that chunkc --header writes: every record of the run's
// chunk files as a constant (a chunkfile::RecordName with its id, kind and
// index), in a namespace per chunk file and one per folder of its ids:
// the id "sprites\hero" of assets.chk is assets::sprites::hero.
#pragma once

#include <string>
#include <vector>

#include "compiler/diagnostics.h"
#include "output/packed_records.h"

// The header's text, the same for the same chunk file names, ids and kinds
// in the same order (a repack that changes payloads alone gives the same
// text). Names are made by cppName; where two records (or folders, or
// chunk files) come to one name, the later one is numbered ("hero_2"),
// with a warning at its record that names both.
std::string headerText(const std::vector<PackedChunkFile>& chunkFiles, Diagnostics& diagnostics);
