// Several chunk files laid over each other, as a game ships its assets and
// then patches and mods them: the shipped pack first, then a patch, then a
// mod. A later member's record overrides an earlier member's record with the
// same id, so find() answers from the newest member that has the id.
//
//   chunkfile::ArchiveSet assets;
//   if (!assets.add("game.chk", error) || !assets.add("patch1.chk", error)) fail(error);
//   if (auto hero = assets.find("hero")) upload(hero->record.payload);
//
// Each member reloads on its own when its file is replaced.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chunkfile/archive.h"

namespace chunkfile {

class ArchiveSet {
 public:
  struct Found {
    Record record;
    std::size_t member = 0;  // which member answered, 0 for the first added
  };

  // Opens the chunk file at `path` as the newest member. False, with
  // `error` saying why, when it cannot be opened or is damaged: a patch is
  // laid over the others whole or not at all, and the set stays as it was.
  bool add(const std::string& path, std::string& error);
  // Adds an archive opened elsewhere (over an image in memory, say) as the
  // newest member.
  void add(Archive archive);

  std::size_t size() const { return members_.size(); }
  const Archive& member(std::size_t index) const { return members_[index]; }

  // The record of the newest member that has `id`, or none.
  std::optional<Found> find(std::string_view id) const;
  // Every record that find() answers with, once per id: members from the
  // first, each in file order.
  std::vector<Found> records() const;

  // Reloads each member whose file was replaced (see
  // Archive::reloadIfChanged). `changes` lists the ids whose answer from
  // find() changed: an id a patch overrides is not changed by a new shipped
  // pack. Reloaded when any member was; Refused when none was and some
  // member refused a new file, and `error` has a line for each refusal
  // (for Reloaded too, when some other member refused).
  Reload reloadIfChanged(Changes& changes, std::string& error);

 private:
  std::vector<Archive> members_;
};

}  // namespace chunkfile
