// The C interface (chunkfile.h) over Archive and ArchiveSet. Nothing may
// throw across it: every function that can allocate catches and reports.
#include "chunkfile/chunkfile.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chunkfile/archive.h"
#include "chunkfile/archive_set.h"

// Opaque handle that C callers hold in place of an Archive; chunkfile_open, chunkfile_open_memory
// and chunkfile_snapshot create it, and chunkfile_close deletes it.
struct chunkfile_archive {
  chunkfile::Archive archive;
};

// Opaque handle over an ArchiveSet; chunkfile_set_new creates it and chunkfile_set_close deletes
// it.
struct chunkfile_set {
  chunkfile::ArchiveSet set;
};

namespace {

// The public change list and the storage its pointers point into.
struct ChangeList : chunkfile_changes {
  // Owns the ids in the order added, removed, changed. texts holds c_str pointers into these
  // strings, so neither array may change after listOf fills texts, or the public pointers dangle.
  std::vector<std::string> ids[3];
  std::vector<const char*> texts[3];
};

// Copies at most size - 1 bytes and always ends with a NUL. For example, size 4 and "out of
// memory" give "out". A null buffer or a size of 0 writes nothing.
void report(char* error, std::size_t size, const std::string& text) {
  if (error == nullptr || size == 0) return;
  const std::size_t kept = std::min(size - 1, text.size());
  std::memcpy(error, text.data(), kept);
  error[kept] = '\0';
}

// Runs `body`; an exception (out of memory, in practice) becomes `failed`
// and a message.
template <typename Result, typename Body>
Result guarded(Result failed, char* error, std::size_t size, Body body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    report(error, size, "out of memory");
  } catch (const std::exception& e) {
    report(error, size, e.what());
  } catch (...) {
    report(error, size, "unknown error");
  }
  // Reached only after a catch; a body that returns normally never yields `failed`.
  return failed;
}

// Copies each field's data pointer and size into out, not the bytes themselves. Returns 0 without
// touching out when nothing was found or out is null.
int fill(const std::optional<chunkfile::Record>& found, chunkfile_record* out) {
  if (!found || out == nullptr) return 0;
  const chunkfile::Record& r = *found;
  out->index = r.index;
  out->kind = static_cast<std::uint32_t>(r.kind);
  out->id = r.id.data();
  out->id_size = r.id.size();
  out->path = r.path.data();
  out->path_size = r.path.size();
  out->properties = r.properties.data();
  out->properties_size = r.properties.size();
  out->payload = r.payload.data();
  out->payload_size = r.payload.size();
  return 1;
}

// The list is built in a unique_ptr, so a failed push_back frees everything. Ownership passes to
// the caller, who must hand it to chunkfile_changes_free; that function casts back to ChangeList,
// so every list given out must come from here. An empty category yields a count of 0, and its
// array pointer may be null.
chunkfile_changes* listOf(chunkfile::Changes&& changes) {
  auto list = std::make_unique<ChangeList>();
  list->ids[0] = std::move(changes.added);
  list->ids[1] = std::move(changes.removed);
  list->ids[2] = std::move(changes.changed);
  for (int which = 0; which < 3; ++which) {
    for (const std::string& id : list->ids[which]) list->texts[which].push_back(id.c_str());
  }
  list->added = list->texts[0].data();
  list->added_count = list->texts[0].size();
  list->removed = list->texts[1].data();
  list->removed_count = list->texts[1].size();
  list->changed = list->texts[2].data();
  list->changed_count = list->texts[2].size();
  return list.release();
}

// Reloaded and Refused map to their codes; every other value counts as unchanged.
int outcome(chunkfile::Reload reload) {
  switch (reload) {
    case chunkfile::Reload::Reloaded: return CHUNKFILE_RELOADED;
    case chunkfile::Reload::Refused: return CHUNKFILE_REFUSED;
    case chunkfile::Reload::Unchanged: break;
  }
  return CHUNKFILE_UNCHANGED;
}

// Runs a reload and hands out its change list.
template <typename Reloading>
int reloadWith(chunkfile_changes** changes, char* error, std::size_t errorSize,
               Reloading reloading) noexcept {
  // Cleared first, so the caller sees null on every path other than a successful reload, including
  // a thrown exception.
  if (changes != nullptr) *changes = nullptr;
  // An exception during the reload is reported as CHUNKFILE_REFUSED.
  return guarded<int>(CHUNKFILE_REFUSED, error, errorSize, [&] {
    chunkfile::Changes found;
    std::string why;
    const chunkfile::Reload reload = reloading(found, why);
    // A message is reported whenever the reload leaves one, whatever the outcome, so the error
    // buffer may be written even on success.
    if (!why.empty()) report(error, errorSize, why);
    if (reload == chunkfile::Reload::Reloaded && changes != nullptr) {
      *changes = listOf(std::move(found));
    }
    return outcome(reload);
  });
}

// A null image forces the size to 0, so a null pointer with a nonzero size becomes an empty view.
chunkfile::Bytes bytesOf(const void* image, std::size_t size) {
  return {static_cast<const unsigned char*>(image), image == nullptr ? 0 : size};
}

}  // namespace

extern "C" {

chunkfile_archive* chunkfile_open(const char* path, char* error, size_t error_size) {
  // Checked outside guarded because reporting it needs no allocation.
  if (path == nullptr) {
    report(error, error_size, "no path given");
    return nullptr;
  }
  return guarded<chunkfile_archive*>(nullptr, error, error_size, [&]() -> chunkfile_archive* {
    // Held in a unique_ptr so that a failed open frees the handle; it is released only on success.
    auto handle = std::make_unique<chunkfile_archive>();
    std::string why;
    if (!handle->archive.open(path, why)) {
      report(error, error_size, why);
      return nullptr;
    }
    return handle.release();
  });
}

chunkfile_archive* chunkfile_open_memory(const void* image, size_t size, char* error,
                                         size_t error_size) {
  return guarded<chunkfile_archive*>(nullptr, error, error_size, [&]() -> chunkfile_archive* {
    auto handle = std::make_unique<chunkfile_archive>();
    std::string why;
    if (!handle->archive.openImage(bytesOf(image, size), "memory image", why)) {
      report(error, error_size, why);
      return nullptr;
    }
    return handle.release();
  });
}

// Copies the Archive. Failures report no message, because no buffer is passed, and return null.
chunkfile_archive* chunkfile_snapshot(const chunkfile_archive* archive) {
  if (archive == nullptr) return nullptr;
  return guarded<chunkfile_archive*>(nullptr, nullptr, 0,
                                     [&] { return new chunkfile_archive{archive->archive}; });
}

void chunkfile_close(chunkfile_archive* archive) {
  // Deleting null is a no-op, so closing a null handle is allowed.
  delete archive;
}

size_t chunkfile_count(const chunkfile_archive* archive) {
  return archive == nullptr ? 0 : archive->archive.count();
}

// Returns 0 for a null archive, an index with no record, or a null record pointer.
int chunkfile_at(const chunkfile_archive* archive, size_t index, chunkfile_record* record) {
  if (archive == nullptr) return 0;
  return guarded(0, nullptr, 0, [&] { return fill(archive->archive.at(index), record); });
}

int chunkfile_find(const chunkfile_archive* archive, const char* id, chunkfile_record* record) {
  if (archive == nullptr || id == nullptr) return 0;
  return guarded(0, nullptr, 0, [&] { return fill(archive->archive.find(id), record); });
}

// Unlike chunkfile_find, this reports why a lookup failed. If a record is found but `record` is
// null, it returns 0 with no message.
int chunkfile_at_named(const chunkfile_archive* archive, size_t index, const char* id,
                       uint32_t kind, chunkfile_record* record, char* error, size_t error_size) {
  if (archive == nullptr || id == nullptr) {
    report(error, error_size, "no archive or id given");
    return 0;
  }
  return guarded(0, error, error_size, [&] {
    std::string why;
    // The kind is cast straight from the caller's integer into RecordKind.
    const chunkfile::RecordName name{id, static_cast<chunkfile::RecordKind>(kind), index};
    const std::optional<chunkfile::Record> found = archive->archive.find(name, why);
    if (!found) report(error, error_size, why);
    return fill(found, record);
  });
}

size_t chunkfile_duplicate_count(const chunkfile_archive* archive) {
  if (archive == nullptr) return 0;
  // The duplicate list is built anew on each call, here and in chunkfile_duplicate_at.
  return guarded<size_t>(0, nullptr, 0, [&] { return archive->archive.duplicateIds().size(); });
}

int chunkfile_duplicate_at(const chunkfile_archive* archive, size_t n, chunkfile_record* record) {
  if (archive == nullptr) return 0;
  return guarded(0, nullptr, 0, [&] {
    const std::vector<std::string_view> ids = archive->archive.duplicateIds();
    // Entry n of the duplicate list is resolved through find, so the record given is whichever one
    // find returns for that id. Any n past the list yields 0.
    return n < ids.size() ? fill(archive->archive.find(ids[n]), record) : 0;
  });
}

int chunkfile_picture_of(const chunkfile_record* record, chunkfile_picture* out) {
  // Needs a picture record with at least kPicturePropertySize property bytes; otherwise it returns
  // 0 and leaves out untouched.
  if (record == nullptr || out == nullptr || record->kind != CHUNKFILE_PICTURE ||
      record->properties == nullptr || record->properties_size < chunkfile::kPicturePropertySize) {
    return 0;
  }
  const unsigned char* image = record->properties;
  namespace prop = chunkfile::prop;
  // Each field is read little-endian at its fixed offset in the property image, independent of the
  // host's byte order.
  out->flags = chunkfile::loadU32(image + prop::kFlags);
  out->layer_type = chunkfile::loadU32(image + prop::kLayerType);
  out->opacity = chunkfile::loadF32(image + prop::kOpacity);
  out->color_key = chunkfile::loadU32(image + prop::kColorKey);
  out->sysmem = chunkfile::loadU32(image + prop::kSysMem);
  return 1;
}

int chunkfile_wave_of(const chunkfile_record* record, chunkfile_wave* out) {
  // The last field read, loop at offset 24, ends at byte 28, which is within the 32 bytes required
  // here.
  if (record == nullptr || out == nullptr || record->kind != CHUNKFILE_WAVE ||
      record->properties == nullptr || record->properties_size < chunkfile::kWavePropertySize) {
    return 0;
  }
  const unsigned char* image = record->properties;
  namespace prop = chunkfile::prop;
  out->volume = chunkfile::loadF64(image + prop::kVolume);
  out->balance = chunkfile::loadF64(image + prop::kBalance);
  out->loop = chunkfile::loadU32(image + prop::kLoop);
  return 1;
}

int chunkfile_reload_if_changed(chunkfile_archive* archive, chunkfile_changes** changes,
                                char* error, size_t error_size) {
  // A null archive gives UNCHANGED with no message, whereas chunkfile_reload gives REFUSED and
  // reports it.
  if (archive == nullptr) {
    if (changes != nullptr) *changes = nullptr;
    return CHUNKFILE_UNCHANGED;
  }
  return reloadWith(changes, error, error_size, [&](chunkfile::Changes& found, std::string& why) {
    return archive->archive.reloadIfChanged(found, why);
  });
}

int chunkfile_reload(chunkfile_archive* archive, chunkfile_changes** changes, char* error,
                     size_t error_size) {
  if (archive == nullptr) {
    if (changes != nullptr) *changes = nullptr;
    report(error, error_size, "no archive given");
    return CHUNKFILE_REFUSED;
  }
  return reloadWith(changes, error, error_size, [&](chunkfile::Changes& found, std::string& why) {
    return archive->archive.reload(found, why);
  });
}

void chunkfile_changes_free(chunkfile_changes* changes) {
  // Only lists made by listOf may be freed here, because the pointer is cast back to ChangeList.
  delete static_cast<ChangeList*>(changes);
}

chunkfile_set* chunkfile_set_new(void) {
  return guarded<chunkfile_set*>(nullptr, nullptr, 0, [] { return new chunkfile_set; });
}

void chunkfile_set_close(chunkfile_set* set) {
  delete set;
}

int chunkfile_set_add(chunkfile_set* set, const char* path, char* error, size_t error_size) {
  if (set == nullptr || path == nullptr) {
    report(error, error_size, "no set or no path given");
    return 0;
  }
  return guarded(0, error, error_size, [&] {
    std::string why;
    // The set's add reports through why, and that message is copied out only on failure.
    if (set->set.add(path, why)) return 1;
    report(error, error_size, why);
    return 0;
  });
}

int chunkfile_set_add_memory(chunkfile_set* set, const void* image, size_t size, char* error,
                             size_t error_size) {
  if (set == nullptr) {
    report(error, error_size, "no set given");
    return 0;
  }
  return guarded(0, error, error_size, [&] {
    // Opened into a local Archive and moved into the set only after openImage succeeds, so a
    // failed image leaves the set as it was.
    chunkfile::Archive archive;
    std::string why;
    if (!archive.openImage(bytesOf(image, size), "memory image", why)) {
      report(error, error_size, why);
      return 0;
    }
    set->set.add(std::move(archive));
    return 1;
  });
}

size_t chunkfile_set_size(const chunkfile_set* set) {
  return set == nullptr ? 0 : set->set.size();
}

int chunkfile_set_find(const chunkfile_set* set, const char* id, chunkfile_record* record,
                       size_t* member) {
  if (set == nullptr || id == nullptr) return 0;
  return guarded(0, nullptr, 0, [&] {
    const std::optional<chunkfile::ArchiveSet::Found> found = set->set.find(id);
    if (!found) return 0;
    // member is written only when the id is found.
    if (member != nullptr) *member = found->member;
    return fill(found->record, record);
  });
}

int chunkfile_set_reload_if_changed(chunkfile_set* set, chunkfile_changes** changes, char* error,
                                    size_t error_size) {
  // Like the single-archive form, a null set counts as unchanged and reports nothing.
  if (set == nullptr) {
    if (changes != nullptr) *changes = nullptr;
    return CHUNKFILE_UNCHANGED;
  }
  return reloadWith(changes, error, error_size, [&](chunkfile::Changes& found, std::string& why) {
    return set->set.reloadIfChanged(found, why);
  });
}

}  // extern "C"
