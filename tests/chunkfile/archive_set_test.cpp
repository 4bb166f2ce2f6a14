// chunkfile::ArchiveSet: a patch laid over the shipped pack overrides the
// ids it has and adds its own; each member reloads on its own, and the
// changes reported are those of the set's answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "chunkfile/archive_set.h"
#include "replace_file.h"
#include "support/test_support.h"

namespace {

using chunkfile::ArchiveSet;
using chunkfile::Changes;
using chunkfile::Reload;
using Ids = std::vector<std::string>;

std::string pack(const std::vector<std::pair<std::string, std::string>>& records) {
  std::string file = "CHNK";
  for (const auto& [id, payload] : records) {
    file += test::recordHead(id, id + ".bin", 0, static_cast<std::uint32_t>(payload.size()));
    file += payload;
  }
  return file;
}

class PatchPacks : public test::ScratchTest {
 protected:
  void replace(const std::string& name, const std::string& bytes) {
    write("next.chk", bytes);
    test::moveOver(dir() / "next.chk", dir() / name);
  }

  // Where each id is answered from: "member:payload", or "-".
  static std::string answer(const ArchiveSet& set, const std::string& id) {
    const auto found = set.find(id);
    if (!found) return "-";
    const auto& payload = found->record.payload;
    return std::to_string(found->member) + ":" + std::string(payload.begin(), payload.end());
  }
};

TEST_F(PatchPacks, APatchOverridesOneIdAndAddsAnother) {
  replace("game.chk", pack({{"hero", "hero v1"}, {"jump", "jump v1"}, {"level", "level v1"}}));
  replace("patch.chk", pack({{"hero", "hero v2"}, {"bonus", "bonus v1"}}));
  ArchiveSet assets;
  std::string error;
  ASSERT_TRUE(assets.add("game.chk", error)) << error;
  ASSERT_TRUE(assets.add("patch.chk", error)) << error;
  ASSERT_EQ(assets.size(), 2U);
  EXPECT_EQ(answer(assets, "hero"), "1:hero v2");
  EXPECT_EQ(answer(assets, "bonus"), "1:bonus v1");
  EXPECT_EQ(answer(assets, "jump"), "0:jump v1");
  EXPECT_EQ(answer(assets, "none"), "-");
  Ids listed;
  for (const ArchiveSet::Found& found : assets.records()) {
    listed.push_back(std::to_string(found.member) + ":" + std::string(found.record.id));
  }
  EXPECT_EQ(listed, (Ids{"0:jump", "0:level", "1:hero", "1:bonus"}));

  // A damaged mod is not laid over the rest at all.
  replace("mod.chk", pack({{"jump", "jump v3"}}) + "CH");
  EXPECT_FALSE(assets.add("mod.chk", error));
  EXPECT_EQ(error,
            "mod.chk: record 1 at offset 275: record head cut short: 2 of its 264 bytes are in "
            "the file");
  EXPECT_EQ(assets.size(), 2U);
  EXPECT_EQ(answer(assets, "jump"), "0:jump v1");
}

// Each reload names what changed in the set's answers, not in one file.
TEST_F(PatchPacks, MembersReloadOnTheirOwn) {
  replace("game.chk", pack({{"hero", "hero v1"}, {"jump", "jump v1"}}));
  replace("patch.chk", pack({{"hero", "hero v2"}, {"bonus", "bonus v1"}}));
  ArchiveSet assets;
  std::string error;
  ASSERT_TRUE(assets.add("game.chk", error) && assets.add("patch.chk", error)) << error;

  struct Step {
    const char* what;
    const char* file;
    std::string bytes;
    Reload outcome;
    Ids added, removed, changed;
  };
  const Step steps[] = {
      // hero is the patch's: a new hero in the shipped pack changes nothing.
      {"pack: new hero, jump removed, music added",
       "game.chk",
       pack({{"hero", "hero v9"}, {"music", "music v1"}}),
       Reload::Reloaded,
       {"music"},
       {"jump"},
       {}},
      // Without the patch's hero, the pack's answers for it: changed.
      {"patch: hero dropped",
       "patch.chk",
       pack({{"bonus", "bonus v1"}}),
       Reload::Reloaded,
       {},
       {},
       {"hero"}},
      // The patch takes over music with the same bytes: no change.
      {"patch: same music",
       "patch.chk",
       pack({{"bonus", "bonus v1"}, {"music", "music v1"}}),
       Reload::Reloaded,
       {},
       {},
       {}},
      {"patch damaged",
       "patch.chk",
       "CHNK" + test::recordHead("x", "x", 5, 0),
       Reload::Refused,
       {},
       {},
       {}},
  };
  for (const Step& step : steps) {
    replace(step.file, step.bytes);
    Changes changes;
    EXPECT_EQ(assets.reloadIfChanged(changes, error), step.outcome) << step.what;
    EXPECT_EQ(changes.added, step.added) << step.what;
    EXPECT_EQ(changes.removed, step.removed) << step.what;
    EXPECT_EQ(changes.changed, step.changed) << step.what;
  }
  EXPECT_EQ(error, "patch.chk: record 0 at offset 4: unknown kind 5");
  EXPECT_EQ(answer(assets, "hero"), "0:hero v9");
  EXPECT_EQ(answer(assets, "music"), "1:music v1");
  Changes changes;
  EXPECT_EQ(assets.reloadIfChanged(changes, error), Reload::Unchanged);
}

}  // namespace
