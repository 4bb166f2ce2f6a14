#include "chunkfile/loaded_file.h"

#include <chrono>
#include <utility>

#include "chunkfile/index_file.h"

namespace chunkfile {
namespace {

// A seed for the index's hash that differs from run to run (the address
// moves with the system's address randomisation) and from load to load,
// without asking the system for randomness that might be slow or missing.
std::uint64_t seedFor(const void* loaded) {
  const auto now =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  return (reinterpret_cast<std::uintptr_t>(loaded) * 0x9e3779b97f4a7c15ULL) ^ now;
}

// The one walk over the record heads: each record is checked as
// RecordReader checks it and added to the table.
void walk(LoadedFile& loaded) {
  RecordReader reader(loaded.image);
  for (Record record; reader.next(record);) {
    if (loaded.table.size() == RecordTable::kMaxRecords) {
      loaded.damage = ReadError{
          true, record.index, record.offset,
          "more records than an archive holds (" + std::to_string(RecordTable::kMaxRecords) + ")"};
      break;
    }
    loaded.table.add(record.offset, record.id);
  }
  if (reader.failed()) loaded.damage = reader.error();
  loaded.table.finish(loaded.image);
}

// The records from the index file beside the chunk file where it matches,
// else from the walk.
void indexOrWalk(LoadedFile& loaded) {
  const std::string path = indexPathFor(loaded.name);
  FileStamp there;
  std::string why;
  if (!stampFile(path.c_str(), there, why)) {  // no index
    walk(loaded);
    return;
  }
  MappedFile index;
  // The index is checked against the first and the last record heads alone.
  loaded.mapping.adviseScatteredReads(true);
  const bool matches =
      index.open(path.c_str(), why) &&
      readIndex(index.bytes(), loaded.image, loaded.mapping.stamp(), loaded.table, why);
  loaded.mapping.adviseScatteredReads(false);
  if (matches) {
    loaded.indexed = true;
    loaded.indexNote = path + ": used";
    return;
  }
  loaded.indexNote = path + ": not used: " + why;
  walk(loaded);
}

std::shared_ptr<LoadedFile> makeLoaded() {
  auto loaded = std::make_shared<LoadedFile>(0);
  loaded->table = RecordTable(seedFor(loaded.get()));
  return loaded;
}

}  // namespace

std::string LoadedFile::damageText() const {
  if (!damage) return {};
  return name + ": " + damage->message();
}

std::shared_ptr<const LoadedFile> loadFile(const std::string& path, std::string& error) {
  auto loaded = makeLoaded();
  loaded->name = path;
  loaded->fromFile = true;
  if (!loaded->mapping.open(path.c_str(), error)) {
    error = path + ": " + error;
    return nullptr;
  }
  loaded->image = loaded->mapping.bytes();
  indexOrWalk(*loaded);
  return loaded;
}

std::shared_ptr<const LoadedFile> loadImage(Bytes image, std::string name) {
  auto loaded = makeLoaded();
  loaded->name = std::move(name);
  loaded->image = image;
  walk(*loaded);
  return loaded;
}

}  // namespace chunkfile
