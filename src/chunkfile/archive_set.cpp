/*
 * Lays members over each other in the order added and answers each id from the newest member that
 * has it, scanning the members from the last. reloadIfChanged() copies the member list first, so
 * the old files stay mapped, and then reloads each member in turn. It checks only the ids some
 * member's own reload named, comparing the set's answer before and after, so a change hidden
 * behind a newer member's override is not reported. records() keeps a record only when it is the
 * set's answer for its id.
 */
#include "chunkfile/archive_set.h"

#include <unordered_set>
#include <utility>

namespace chunkfile {
namespace {

std::optional<ArchiveSet::Found> findIn(const std::vector<Archive>& members, std::string_view id) {
  // Counting down from size() and indexing member - 1 avoids wrapping below zero; with three
  // members it tries 2, 1, then 0, and with none it tries nothing.
  for (std::size_t member = members.size(); member > 0; --member) {
    if (std::optional<Record> record = members[member - 1].find(id)) {
      return ArchiveSet::Found{*record, member - 1};
    }
  }
  return std::nullopt;
}

// The ids of all the members' changes, each once, in the order first named.
std::vector<std::string> idsNamed(const std::vector<Changes>& memberChanges) {
  std::vector<std::string> ids;
  // The views point into memberChanges, which lives for the whole call, so each id is copied only
  // on first sight.
  std::unordered_set<std::string_view> named;
  for (const Changes& changes : memberChanges) {
    for (const auto* list : {&changes.added, &changes.removed, &changes.changed}) {
      for (const std::string& id : *list) {
        if (named.insert(id).second) ids.push_back(id);
      }
    }
  }
  return ids;
}

}  // namespace

bool ArchiveSet::add(const std::string& path, std::string& error) {
  Archive archive;
  // A file that fails to open, damaged ones included, is never pushed, so the set stays as it was.
  if (!archive.open(path, error)) return false;
  members_.push_back(std::move(archive));
  return true;
}

void ArchiveSet::add(Archive archive) {
  members_.push_back(std::move(archive));
}

std::optional<ArchiveSet::Found> ArchiveSet::find(std::string_view id) const {
  return findIn(members_, id);
}

std::vector<ArchiveSet::Found> ArchiveSet::records() const {
  std::vector<Found> found;
  for (std::size_t which = 0; which < members_.size(); ++which) {
    const Archive& archive = members_[which];
    for (std::size_t index = 0; index < archive.count(); ++index) {
      const std::optional<Record> record = archive.at(index);
      if (!record) continue;
      const std::optional<Found> answer = find(record->id);
      // For example, 'hero' in member 0 and member 1 is listed only from member 1, and a later
      // duplicate in one file is left out because find() answers with its first record.
      if (answer && answer->member == which && answer->record.index == index) {
        found.push_back(*answer);
      }
    }
  }
  return found;
}

Reload ArchiveSet::reloadIfChanged(Changes& changes, std::string& error) {
  changes = {};
  error.clear();
  // Copies share the loaded files: the old ones stay mapped while the
  // answers before and after are compared.
  const std::vector<Archive> before = members_;
  std::vector<Changes> memberChanges;
  bool reloaded = false;
  bool refused = false;
  for (Archive& archive : members_) {
    Changes own;
    std::string why;
    switch (archive.reloadIfChanged(own, why)) {
      case Reload::Reloaded:
        reloaded = true;
        memberChanges.push_back(std::move(own));
        break;
      case Reload::Refused:
        refused = true;
        // Refusals are joined one per line and kept even when another member reloaded.
        error += (error.empty() ? "" : "\n") + why;
        break;
      case Reload::Unchanged: break;
    }
  }
  // Only an id that some member's reload named can answer differently now.
  for (std::string& id : idsNamed(memberChanges)) {
    const std::optional<Found> old = findIn(before, id);
    const std::optional<Found> now = findIn(members_, id);
    if (!old && now) {
      changes.added.push_back(std::move(id));
    } else if (old && !now) {
      changes.removed.push_back(std::move(id));
    } else if (old && now && recordsDiffer(old->record, now->record)) {
      changes.changed.push_back(std::move(id));
    }
  }
  // Reloaded wins over Refused; the error text still lists the refusals.
  if (reloaded) return Reload::Reloaded;
  return refused ? Reload::Refused : Reload::Unchanged;
}

}  // namespace chunkfile
