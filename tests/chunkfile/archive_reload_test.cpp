// Reloads: a file that chunkc replaced loads again with exactly the ids
// that changed; a damaged or missing new file is refused once, and the old
// file stays in use; records of the old file stay readable while a copy of
// the archive holds it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "chunkfile/archive.h"
#include "replace_file.h"
#include "support/test_support.h"

namespace {

using chunkfile::Archive;
using chunkfile::Changes;
using chunkfile::Reload;
using Ids = std::vector<std::string>;

std::string text(chunkfile::Bytes bytes) {
  return {bytes.begin(), bytes.end()};
}

class ArchiveReload : public test::ScratchTest {
 protected:
  // Packs `script` with the chunkc program, which moves a new file over
  // the old one.
  void pack(const std::string& script) {
    write("game.chs", script);
    const test::RunResult r = test::runChunkc({"game.chs"}, dir());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }

  // Stands for another program replacing the file whole, with any bytes.
  void replaceWith(const std::string& bytes) {
    write("next.chk", bytes);
    test::moveOver(dir() / "next.chk", dir() / "game.chk");
  }

  static void expectChanges(const Changes& changes, const Ids& added, const Ids& removed,
                            const Ids& changed) {
    EXPECT_EQ(changes.added, added);
    EXPECT_EQ(changes.removed, removed);
    EXPECT_EQ(changes.changed, changed);
  }
};

TEST_F(ArchiveReload, AfterChunkcReplacedTheFileExactlyTheChangedIds) {
  write("hero.bmp", "hero pixels");
  write("jump.wav", "jump samples");
  write("level.dat", "level v1");
  write("music.dat", "music");
  write("old.dat", "old");
  pack(
      "chunk game.chk {\n"
      "  picture hero { file hero.bmp ; layertype light ; }\n"
      "  wave jump { file jump.wav ; volume 0.5 ; }\n"
      "  data level { file level.dat ; }\n"
      "  data music { file music.dat ; }\n"
      "  data old { file old.dat ; }\n"
      "}\n");
  Archive assets;
  std::string error;
  ASSERT_TRUE(assets.open("game.chk", error)) << error;
  const Archive before = assets;  // keeps the old file's records readable
  const chunkfile::Bytes oldLevel = before.find("level")->payload;

  write("level.dat", "level v2");  // the same size, other bytes
  write("new.dat", "new");
  // hero: another layer type. jump: the same fields, but the layer type
  // left over in its property image changes with hero's. music: as it was.
  pack(
      "chunk game.chk {\n"
      "  picture hero { file hero.bmp ; layertype dark ; }\n"
      "  wave jump { file jump.wav ; volume 0.5 ; }\n"
      "  data level { file level.dat ; }\n"
      "  data music { file music.dat ; }\n"
      "  data new { file new.dat ; }\n"
      "}\n");
  Changes changes;
  ASSERT_EQ(assets.reloadIfChanged(changes, error), Reload::Reloaded) << error;
  expectChanges(changes, {"new"}, {"old"}, {"hero", "level"});
  EXPECT_EQ(text(assets.find("level")->payload), "level v2");
  EXPECT_EQ(assets.find("hero")->picture.layerType, 2U);
  EXPECT_FALSE(assets.find("old"));
  // The old file is still mapped for the copy.
  EXPECT_EQ(text(oldLevel), "level v1");
  EXPECT_EQ(text(before.find("old")->payload), "old");

  EXPECT_EQ(assets.reloadIfChanged(changes, error), Reload::Unchanged);
  EXPECT_TRUE(changes.empty());
  // A forced reload of the same file finds nothing changed.
  ASSERT_EQ(assets.reload(changes, error), Reload::Reloaded) << error;
  EXPECT_TRUE(changes.empty());
}

TEST_F(ArchiveReload, ADamagedOrMissingFileIsRefusedOnceAndTheOldStays) {
  const std::string good = "CHNK" + test::recordHead("a", "a.bin", 0, 3) + "abc";
  replaceWith(good);
  Archive assets;
  std::string error;
  ASSERT_TRUE(assets.open("game.chk", error)) << error;

  struct Step {
    const char* what;
    std::string bytes;  // "-": the file is removed
    Reload outcome;
    std::string error;
  };
  const Step steps[] = {
      {"damaged", good + test::recordHead("b", "b.bin", 7, 0), Reload::Refused,
       "game.chk: record 1 at offset 271: unknown kind 7"},
      {"the same damaged file again", "", Reload::Unchanged, ""},
      {"removed", "-", Reload::Refused, "game.chk: No such file or directory"},
      {"still missing", "", Reload::Unchanged, ""},
      {"no chunk file", "CHNX", Reload::Refused,
       "game.chk: not a chunk file: it starts with 43 48 4e 58, not the magic CHNK"},
  };
  for (const Step& step : steps) {
    if (step.bytes == "-") {
      test::moveAway(dir() / "game.chk");
    } else if (!step.bytes.empty()) {
      replaceWith(step.bytes);
    }
    Changes changes;
    error.clear();
    EXPECT_EQ(assets.reloadIfChanged(changes, error), step.outcome) << step.what;
    EXPECT_EQ(error, step.error) << step.what;
    EXPECT_TRUE(changes.empty()) << step.what;
    // The good file stays in use.
    ASSERT_EQ(assets.count(), 1U) << step.what;
    EXPECT_EQ(text(assets.find("a")->payload), "abc") << step.what;
  }

  // A good file again: compared with the one in use.
  replaceWith("CHNK" + test::recordHead("a", "a.bin", 0, 3) + "abd" +
              test::recordHead("b", "b.bin", 0, 0));
  Changes changes;
  ASSERT_EQ(assets.reloadIfChanged(changes, error), Reload::Reloaded) << error;
  expectChanges(changes, {"b"}, {}, {"a"});
}

// A game that starts before its chunk file exists picks it up when it does.
TEST_F(ArchiveReload, AFileThatAppearsLater) {
  Archive assets;
  std::string error;
  EXPECT_FALSE(assets.open("game.chk", error));
  Changes changes;
  EXPECT_EQ(assets.reloadIfChanged(changes, error), Reload::Unchanged);
  replaceWith("CHNK" + test::recordHead("a", "a.bin", 0, 1) + "x");
  ASSERT_EQ(assets.reloadIfChanged(changes, error), Reload::Reloaded) << error;
  expectChanges(changes, {"a"}, {}, {});
}

TEST(ArchiveImage, HasNoFileToReload) {
  const std::string image = "CHNK";
  Archive archive;
  std::string error;
  ASSERT_TRUE(archive.openImage(test::bytesOf(image), "embedded", error)) << error;
  Changes changes;
  EXPECT_EQ(archive.reloadIfChanged(changes, error), Reload::Unchanged);
  EXPECT_EQ(archive.reload(changes, error), Reload::Refused);
  EXPECT_EQ(error, "embedded: an image in memory has no file to load again");
}

// Whether a game must load a record again: by its kind's own fields and
// its payload, never by the leftovers in its property image.
TEST(RecordsDiffer, ByKindFieldsAndPayload) {
  const auto picture = [](std::uint32_t layerType, float opacity, std::uint32_t leftover) {
    std::string image(148, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(image.data());
    chunkfile::storeU32(bytes + chunkfile::prop::kLayerType, layerType);
    chunkfile::storeF32(bytes + chunkfile::prop::kOpacity, opacity);
    chunkfile::storeU32(bytes + chunkfile::prop::kLoop, leftover);
    return "CHNK" + test::recordHead("p", "p", 1, 148 + 2) + image + "px";
  };
  const auto wave = [](double volume, std::uint32_t leftover, const std::string& payload) {
    std::string image(32, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(image.data());
    chunkfile::storeU32(bytes + chunkfile::prop::kLayerType, leftover);
    chunkfile::storeF64(bytes + chunkfile::prop::kVolume, volume);
    return "CHNK" + test::recordHead("w", "w", 2, static_cast<std::uint32_t>(32 + payload.size())) +
           image + payload;
  };
  const std::string data = "CHNK" + test::recordHead("d", "d", 0, 2) + "px";
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::string a;
    std::string b;
    bool differ;
  };
  const Case cases[] = {
      {"same picture", picture(1, 0.5F, 0), picture(1, 0.5F, 0), false},
      {"layer type", picture(1, 0.5F, 0), picture(2, 0.5F, 0), true},
      {"opacity", picture(1, 0.5F, 0), picture(1, 0.25F, 0), true},
      {"a NaN opacity both times", picture(1, nan, 0), picture(1, nan, 0), false},
      {"picture leftovers only", picture(1, 0.5F, 0), picture(1, 0.5F, 7), false},
      {"volume", wave(0.5, 0, "s"), wave(0.25, 0, "s"), true},
      {"wave leftovers only", wave(0.5, 0, "s"), wave(0.5, 4, "s"), false},
      {"payload, same size", wave(0.5, 0, "s"), wave(0.5, 0, "t"), true},
      {"payload size", wave(0.5, 0, "s"), wave(0.5, 0, "ss"), true},
      {"kind", data, picture(0, 0, 0), true},
  };
  for (const Case& c : cases) {
    Archive a;
    Archive b;
    std::string error;
    ASSERT_TRUE(a.openImage(test::bytesOf(c.a), "a", error)) << error;
    ASSERT_TRUE(b.openImage(test::bytesOf(c.b), "b", error)) << error;
    EXPECT_EQ(chunkfile::recordsDiffer(*a.at(0), *b.at(0)), c.differ) << c.name;
  }
}

}  // namespace
