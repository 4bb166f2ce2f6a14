/*
 * Keeps one shared LoadedFile per handle and answers every lookup from its record table, reading
 * and checking each record again as it is handed out. open() and openImage() set name_, fromFile_
 * and seen_. reloadIfChanged() compares seen_ with a fresh stamp of the path, while reload() skips
 * that comparison. load() hands a copy of the handle carrying the new file to changesBetween(),
 * then takes the new file only when it loaded undamaged.
 */
#include "chunkfile/archive.h"

#include <utility>

#include "chunkfile/index_file.h"
#include "chunkfile/loaded_file.h"

namespace chunkfile {

bool Archive::open(const std::string& path, std::string& error) {
  name_ = path;
  fromFile_ = true;
  loaded_ = loadFile(path, error);
  if (!loaded_) {
    std::string why;
    // When the path cannot be mapped, seen_ still takes its stamp (zero when even that fails), so
    // reloadIfChanged() leaves that same file alone until it changes.
    if (!stampFile(path.c_str(), seen_, why)) seen_ = {};
    return false;
  }
  seen_ = loaded_->mapping.stamp();
  // A damaged file stays loaded with the records before its damage; the result is true only when
  // damageText() gives no text.
  error = loaded_->damageText();
  return error.empty();
}

bool Archive::openImage(Bytes image, std::string name, std::string& error) {
  name_ = name;
  fromFile_ = false;
  // An image has a zero stamp and fromFile_ false: reloadIfChanged() answers Unchanged for it and
  // reload() refuses.
  seen_ = {};
  loaded_ = loadImage(image, std::move(name));
  error = loaded_->damageText();
  return error.empty();
}

std::size_t Archive::count() const {
  return loaded_ ? loaded_->table.size() : 0;
}

std::optional<Record> Archive::at(std::size_t index) const {
  // count() is 0 when nothing is loaded, so this check also keeps a null loaded_ from being used
  // below.
  if (index >= count()) return std::nullopt;
  Record record;
  std::string what;
  // Checked again: bytes that another program rewrote in place since the
  // walk must not lead a read outside the file.
  if (!readRecordAt(loaded_->image, loaded_->table.offset(index), index, record, what)) {
    return std::nullopt;
  }
  return record;
}

std::optional<Record> Archive::find(std::string_view id) const {
  if (!loaded_) return std::nullopt;
  const std::optional<std::size_t> first = loaded_->table.find(loaded_->image, id);
  if (!first) return std::nullopt;
  // The table only says where the record starts; going through at() reads and checks it like any
  // other.
  return at(*first);
}

namespace {

// "'ID' (KIND)", as a stale header's message names a record.
std::string described(std::string_view id, RecordKind kind) {
  std::string text = "'";
  text.append(id);
  text.append("' (");
  text.append(kindName(kind));
  text.push_back(')');
  return text;
}

}  // namespace

std::optional<Record> Archive::find(const RecordName& name, std::string& error) const {
  const std::string wanted = described(name.id, name.kind);
  const std::string stale = ": the header that names it is stale for this chunk file";
  // Three failures are told apart: an index past the end, a record that cannot be read, and a
  // record with another id or kind. For example, index 5 named 'hero' (picture) in a file of 3
  // records gives "no record 5 for 'hero' (picture) (it has 3)" and the stale note.
  if (name.index >= count()) {
    error = name_ + ": no record " + std::to_string(name.index) + " for " + wanted + " (it has " +
            std::to_string(count()) + ")" + stale;
    return std::nullopt;
  }
  std::optional<Record> record = at(name.index);
  if (!record) {
    error = name_ + ": record " + std::to_string(name.index) + " for " + wanted +
            " cannot be read: the file is damaged there";
    return std::nullopt;
  }
  if (record->id != name.id || record->kind != name.kind) {
    error = name_ + ": record " + std::to_string(name.index) + " is " +
            described(record->id, record->kind) + ", not " + wanted + stale;
    return std::nullopt;
  }
  return record;
}

std::vector<std::string_view> Archive::duplicateIds() const {
  std::vector<std::string_view> ids;
  if (!loaded_) return ids;
  for (const std::uint32_t duplicate : loaded_->table.duplicated()) {
    // Each id is a view read from the mapped image at the duplicate's offset, so it lives as long
    // as the loaded file.
    ids.push_back(idAt(loaded_->image, loaded_->table.offset(duplicate)));
  }
  return ids;
}

std::optional<ReadError> Archive::damage() const {
  if (!loaded_) return std::nullopt;
  return loaded_->damage;
}

Bytes Archive::image() const {
  return loaded_ ? loaded_->image : Bytes{};
}

std::size_t Archive::indexBytes() const {
  return loaded_ ? loaded_->table.memoryBytes() : 0;
}

bool Archive::indexed() const {
  return loaded_ && loaded_->indexed;
}

std::string Archive::indexNote() const {
  return loaded_ ? loaded_->indexNote : std::string();
}

std::optional<std::string> Archive::index(std::string& error) const {
  if (!loaded_ || !fromFile_) {
    error = name_ + ": no chunk file is loaded from a path";
    return std::nullopt;
  }
  if (loaded_->damage) {
    error = loaded_->damageText();
    return std::nullopt;
  }
  // The index carries the stamp of the mapping it was made from.
  return makeIndex(loaded_->table, loaded_->image, loaded_->mapping.stamp());
}

bool Archive::writeIndex(std::string& error) const {
  const std::optional<std::string> bytes = index(error);
  return bytes && writeIndexFile(indexPathFor(name_), *bytes, error);
}

Reload Archive::reloadIfChanged(Changes& changes, std::string& error) {
  changes = {};
  if (!fromFile_) return Reload::Unchanged;
  FileStamp now;
  std::string why;
  // A path that cannot be stamped counts as zero, so while it stays missing it compares equal to a
  // zero seen_ and nothing is loaded.
  if (!stampFile(name_.c_str(), now, why)) now = {};
  if (now == seen_) return Reload::Unchanged;
  return load(now, changes, error);
}

Reload Archive::reload(Changes& changes, std::string& error) {
  changes = {};
  if (!fromFile_) {
    error = name_.empty() ? "no chunk file is open"
                          : name_ + ": an image in memory has no file to load again";
    return Reload::Refused;
  }
  FileStamp now;
  std::string why;
  if (!stampFile(name_.c_str(), now, why)) now = {};
  return load(now, changes, error);
}

Reload Archive::load(const FileStamp& looked, Changes& changes, std::string& error) {
  std::shared_ptr<const LoadedFile> fresh = loadFile(name_, error);
  if (!fresh) {
    // The stamp taken before loading is remembered, so a file that cannot load is not tried again
    // until its stamp moves.
    seen_ = looked;
    return Reload::Refused;
  }
  // What was refused is the file that was read, even if the name moved on.
  seen_ = fresh->mapping.stamp();
  if (fresh->damage) {
    error = fresh->damageText();
    return Reload::Refused;
  }
  // The copy shares everything but loaded_; this handle keeps the old file mapped while
  // changesBetween() compares, and only then takes the new one.
  Archive next = *this;
  next.loaded_ = std::move(fresh);
  changes = changesBetween(*this, next);
  loaded_ = std::move(next.loaded_);
  return Reload::Reloaded;
}

}  // namespace chunkfile
