// A record named at compile time: what each constant of a header that
// `chunkc --header` writes holds. Archive::find(name, error) finds the
// record at its index in constant time and checks that its id and kind
// there are these, so that a header older (or newer) than the chunk file a
// game opens is reported, never silently read as another record.
//
//   #include "assets.h"  // chunkc --header assets.h assets.chs
//   std::optional<chunkfile::Record> hero = archive.find(assets::sprites::hero, error);
#pragma once

#include <cstddef>
#include <string_view>

#include "chunkfile/format.h"

namespace chunkfile {

struct RecordName {
  std::string_view id;  // the id as the chunk file holds it (up to its NUL)
  RecordKind kind;      // the record's kind
  std::size_t index;    // its place in its chunk file: 0 for the first record
};

}  // namespace chunkfile
