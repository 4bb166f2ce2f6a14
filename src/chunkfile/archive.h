// A chunk file as a game loads it: opened and checked in one walk over its
// record heads, which also builds an index from id to record, so that
// find() takes the same short time however many records the file holds.
//
//   chunkfile::Archive assets;
//   std::string error;
//   if (!assets.open("game.chk", error)) fail(error);
//   if (auto hero = assets.find("hero")) upload(hero->payload, hero->picture);
//
// An Archive is a handle: copies share one loaded file, which stays mapped
// until the last copy lets it go. A record's views (id, path, properties,
// payload) point into the file and are valid as long as a handle holds it:
// keep a copy of the archive (`Archive old = assets;`) to keep using the
// records of a file that a reload has replaced.
//
// Lookups and copies may run on several threads at once; open() and the
// reloads change the handle and need the caller's lock, as any assignment.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chunkfile/file_stamp.h"
#include "chunkfile/record_name.h"
#include "chunkfile/record_reader.h"

namespace chunkfile {

struct LoadedFile;

// What a reload changed, by id, so that a game uploads again only those.
// An id counts by the record find() gives for it (the first of its id).
struct Changes {
  std::vector<std::string> added;    // ids the new file has and the old had not
  std::vector<std::string> removed;  // ids the old file had and the new has not
  // Ids of both whose records differ in kind, in the properties of that
  // kind (not in leftover bytes of the property image) or in the payload.
  std::vector<std::string> changed;

  bool empty() const { return added.empty() && removed.empty() && changed.empty(); }
};

enum class Reload {
  Unchanged,  // the file is the one last looked at: nothing was done
  Reloaded,   // a new file was loaded; the changes say what differs
  Refused,    // the new file cannot be loaded or is damaged: the old stays in use
};

class Archive {
 public:
  // Maps the chunk file at `path` and walks it. False, with `error` saying
  // why, when it cannot be mapped or is damaged; a damaged file leaves the
  // records before the damage in the archive (damage() says where it is),
  // and a file that cannot be mapped leaves none. Either way a later reload
  // looks at `path` again.
  bool open(const std::string& path, std::string& error);

  // The same over a chunk file image in memory (embedded in the program,
  // say), which must outlive every copy of the archive. `name` stands for a
  // path in messages. An image cannot be reloaded.
  bool openImage(Bytes image, std::string name, std::string& error);

  // The number of records, in file order.
  std::size_t count() const;
  // The record at `index` (0 for the first), or none past the end.
  std::optional<Record> at(std::size_t index) const;
  // The first record whose id is `id`, as findRecord gives it, or none.
  std::optional<Record> find(std::string_view id) const;
  // The record that `name`, a constant of a header from `chunkc --header`,
  // names: the one at its index, in constant time, when its id and kind
  // there are the constant's. None, with `error` saying what is there
  // instead, when they are not: the header is stale for this file, and
  // the record it meant is not handed out as another.
  std::optional<Record> find(const RecordName& name, std::string& error) const;
  // Each id that more than one record has, once, in the order of its first
  // record; find() gives that first record.
  std::vector<std::string_view> duplicateIds() const;
  // Why the walk stopped before the end of the file, or none.
  std::optional<ReadError> damage() const;

  // The path (or an image's name), and the bytes of the file loaded.
  const std::string& name() const { return name_; }
  Bytes image() const;
  // Bytes the archive holds for its records beside the file itself.
  std::size_t indexBytes() const;

  // An index file beside the chunk file (NAME.idx, see index_file.h) spares
  // the walk over the record heads when it matches the chunk file: a cold
  // open then reads the index and two record heads instead of a page per
  // record. indexed() says whether the loaded file's records came from one;
  // indexNote() whether one was there and why it was not used ("" when
  // there was none). With an index, a damaged record in the middle of the
  // file is found when it is read (at() and find() give none), not on open.
  bool indexed() const;
  std::string indexNote() const;
  // Writes the index of the loaded file beside it (replacing an older one).
  // False, with `error` saying why, for a damaged file or an image in memory.
  bool writeIndex(std::string& error) const;
  // The bytes of that index, for a program that writes them itself; none,
  // with `error` saying why, where writeIndex would fail.
  std::optional<std::string> index(std::string& error) const;

  // Loads the file at the archive's path again when it is not the file
  // last looked at (another file moved over the name, a new size or time).
  // A file that cannot be loaded or is damaged is refused, with `error`
  // saying why, and is not looked at again until it changes; the archive
  // keeps the file it had. `changes` lists what a reload changed.
  Reload reloadIfChanged(Changes& changes, std::string& error);
  // The same, whether or not the file seems to have changed.
  Reload reload(Changes& changes, std::string& error);

 private:
  Reload load(const FileStamp& looked, Changes& changes, std::string& error);

  std::string name_;
  bool fromFile_ = false;
  std::shared_ptr<const LoadedFile> loaded_;
  FileStamp seen_;  // of the file last looked at, loaded or refused; zero: none there
};

// The changes from `before` to `after`, as a reload from one to the other
// would report them; each list in the file order of the archive its ids come from.
Changes changesBetween(const Archive& before, const Archive& after);

// Whether a game must load `a` again to get `b`: their kinds, the
// properties of that kind or their payloads differ. Ids and paths are not
// compared.
bool recordsDiffer(const Record& a, const Record& b);

}  // namespace chunkfile
