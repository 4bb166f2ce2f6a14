// chunkfile::Archive: the index from id to record answers as a walk of the
// file would, on packs with duplicate ids, long and odd ids, damage, and an
// image in memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chunkfile/archive.h"
#include "chunkfile/record_reader.h"
#include "support/test_support.h"

namespace {

using chunkfile::Archive;
using chunkfile::Record;
using test::bytesOf;
using test::recordHead;

std::string payloadOf(const Record& r) {
  return {r.payload.begin(), r.payload.end()};
}

std::string dataRecord(std::string_view id, std::string_view payload) {
  return recordHead(id, "src", 0, static_cast<std::uint32_t>(payload.size())) +
         std::string(payload);
}

// a, b, a again, c, b again, then a record of an unknown kind.
const std::string kDuplicatesAndDamage =
    "CHNK" + dataRecord("a", "first a") + dataRecord("b", "first b") + dataRecord("a", "second a") +
    dataRecord("c", "only c") + dataRecord("b", "second b") + recordHead("d", "src", 9, 0);

TEST(Archive, DuplicateIdsAndADamagedTail) {
  Archive archive;
  std::string error;
  EXPECT_FALSE(archive.openImage(bytesOf(kDuplicatesAndDamage), "pack.chk", error));
  EXPECT_EQ(error, "pack.chk: record 5 at offset 1360: unknown kind 9");
  ASSERT_TRUE(archive.damage());
  EXPECT_EQ(archive.damage()->record, 5U);

  // The records before the damage are there, the first of an id wins.
  ASSERT_EQ(archive.count(), 5U);
  struct Lookup {
    const char* id;
    std::optional<std::size_t> index;
    const char* payload;
  };
  const Lookup lookups[] = {
      {"a", 0, "first a"},    {"b", 1, "first b"},
      {"c", 3, "only c"},     {"d", std::nullopt, ""},  // the damaged record
      {"", std::nullopt, ""}, {"ab", std::nullopt, ""},
  };
  for (const Lookup& l : lookups) {
    const std::optional<Record> found = archive.find(l.id);
    ASSERT_EQ(found.has_value(), l.index.has_value()) << l.id;
    if (!found) continue;
    EXPECT_EQ(found->index, *l.index) << l.id;
    EXPECT_EQ(found->id, l.id);
    EXPECT_EQ(payloadOf(*found), l.payload) << l.id;
  }
  const std::vector<std::string_view> duplicated = archive.duplicateIds();
  EXPECT_EQ(duplicated, (std::vector<std::string_view>{"a", "b"}));
  EXPECT_FALSE(archive.at(5));
}

// Records by index are the reader's records, views into the image itself.
// A name from a generated header finds its record by index, the second of
// two with one id too; a name that meets another record there finds none
// and says what is there instead.
TEST(Archive, FindsARecordNameAtItsIndexOrSaysTheHeaderIsStale) {
  Archive archive;
  std::string error;
  archive.openImage(bytesOf(kDuplicatesAndDamage), "pack.chk", error);
  using chunkfile::RecordKind;
  using chunkfile::RecordName;
  const std::string stale = ": the header that names it is stale for this chunk file";
  const struct {
    RecordName name;
    const char* payload;  // nullptr: none, with `error`
    std::string error;
  } cases[] = {
      {{"a", RecordKind::Data, 0}, "first a", ""},
      {{"a", RecordKind::Data, 2}, "second a", ""},
      {{"c", RecordKind::Data, 3}, "only c", ""},
      {{"b", RecordKind::Data, 0},
       nullptr,
       "pack.chk: record 0 is 'a' (data), not 'b' (data)" + stale},
      {{"c", RecordKind::Picture, 3},
       nullptr,
       "pack.chk: record 3 is 'c' (data), not 'c' (picture)" + stale},
      {{"c", RecordKind::Data, 7},
       nullptr,
       "pack.chk: no record 7 for 'c' (data) (it has 5)" + stale},
      {{"d", RecordKind::Data, 5},
       nullptr,
       "pack.chk: no record 5 for 'd' (data) (it has 5)" + stale},
      {{"ab", RecordKind::Data, 0},
       nullptr,
       "pack.chk: record 0 is 'a' (data), not 'ab' (data)" + stale},
  };
  for (const auto& c : cases) {
    error.clear();
    const std::optional<Record> found = archive.find(c.name, error);
    ASSERT_EQ(found.has_value(), c.payload != nullptr) << c.name.id << c.name.index;
    if (found) {
      EXPECT_EQ(payloadOf(*found), c.payload);
      EXPECT_EQ(found->index, c.name.index);
    } else {
      EXPECT_EQ(error, c.error);
    }
  }
}

TEST(Archive, RecordsByIndexAreTheReadersRecords) {
  const std::string good = kDuplicatesAndDamage.substr(0, 1360);
  Archive archive;
  std::string error;
  ASSERT_TRUE(archive.openImage(bytesOf(good), "pack.chk", error)) << error;
  EXPECT_EQ(error, "");
  EXPECT_FALSE(archive.damage());
  chunkfile::RecordReader reader(bytesOf(good));
  std::size_t index = 0;
  for (Record expected; reader.next(expected); ++index) {
    const std::optional<Record> r = archive.at(index);
    ASSERT_TRUE(r) << index;
    EXPECT_EQ(r->index, expected.index);
    EXPECT_EQ(r->offset, expected.offset);
    EXPECT_EQ(r->id, expected.id);
    EXPECT_EQ(r->path, expected.path);
    EXPECT_EQ(r->payload.data(), expected.payload.data()) << index;
    EXPECT_EQ(r->payload.size(), expected.payload.size()) << index;
  }
  EXPECT_EQ(archive.count(), index);
}

// Many ids, some alike in all but one byte, some at the limits of the id
// field, looked up against findRecord (the walk) one by one: every id that
// is there is found at the record the walk finds first, and no other.
TEST(Archive, AgreesWithTheWalkOnManyIds) {
  std::vector<std::string> ids;
  ids.reserve(3304);
  for (int i = 0; i < 3000; ++i) ids.push_back("sprites\\tile" + std::to_string(i));
  for (int i = 0; i < 300; ++i) ids.push_back("sprites\\tile" + std::to_string(i * 7));  // again
  ids.push_back(std::string(127, 'x'));
  ids.push_back(std::string(126, 'x') + "y");
  ids.push_back(std::string(128, 'z'));  // fills its field: no NUL
  ids.push_back("\xff\x01 odd bytes");
  std::string file = "CHNK";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const std::string payload = std::to_string(i);
    file += recordHead(ids[i].substr(0, 128), "p", 0, static_cast<std::uint32_t>(payload.size())) +
            payload;
  }
  Archive archive;
  std::string error;
  ASSERT_TRUE(archive.openImage(bytesOf(file), "many.chk", error)) << error;
  ASSERT_EQ(archive.count(), ids.size());
  EXPECT_EQ(archive.duplicateIds().size(), 300U);

  std::vector<std::string> queries = ids;
  for (int i = 3000; i < 3100; ++i) queries.push_back("sprites\\tile" + std::to_string(i));
  queries.push_back(std::string(129, 'z'));  // longer than any field
  queries.push_back(std::string(128, 'x'));
  queries.push_back(std::string("sprites\\tile1\0x", 15));  // the id, then a NUL and more
  for (const std::string& id : queries) {
    Record walked;
    chunkfile::ReadError readError;
    const bool there =
        chunkfile::findRecord(bytesOf(file), id, walked, readError) == chunkfile::Lookup::Found;
    const std::optional<Record> found = archive.find(id);
    ASSERT_EQ(found.has_value(), there) << id;
    if (there) {
      EXPECT_EQ(found->index, walked.index) << id;
    }
  }
}

struct NotAChunkFile {
  const char* name;
  std::string bytes;
  std::string error;
};

TEST(Archive, WhatIsNoChunkFileHasNoRecords) {
  const NotAChunkFile cases[] = {
      {"empty", "", "x.chk: not a chunk file: it is empty"},
      {"bad magic", "CHNX",
       "x.chk: not a chunk file: it starts with 43 48 4e 58, not the magic CHNK"},
      {"cut head", "CHNK" + recordHead("a", "b", 0, 0).substr(0, 10),
       "x.chk: record 0 at offset 4: record head cut short: 10 of its 264 bytes are in the file"},
  };
  for (const NotAChunkFile& c : cases) {
    Archive archive;
    std::string error;
    EXPECT_FALSE(archive.openImage(bytesOf(c.bytes), "x.chk", error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(archive.count(), 0U) << c.name;
    EXPECT_FALSE(archive.find("a")) << c.name;
  }
  // An archive never opened has no records either.
  const Archive none;
  EXPECT_EQ(none.count(), 0U);
  EXPECT_FALSE(none.find(""));
  EXPECT_FALSE(none.at(0));
}

class ArchiveFile : public test::ScratchTest {};

// A mapped file reads as its image does, decoded properties included, and
// keeps its bytes for every copy of the archive.
TEST_F(ArchiveFile, TheExampleMapped) {
  const std::filesystem::path examples = CHUNKC_EXAMPLES_DIR;
  std::filesystem::copy(examples / "assets", dir() / "assets");
  ASSERT_EQ(compile(test::readFile(examples / "game.chs")).err, "");
  Archive copy;
  {
    Archive archive;
    std::string error;
    ASSERT_TRUE(archive.open("game.chk", error)) << error;
    EXPECT_EQ(archive.name(), "game.chk");
    EXPECT_EQ(archive.image().size(), 5116U);
    copy = archive;
  }
  ASSERT_EQ(copy.count(), 4U);
  const std::optional<Record> glow = copy.find("glow");
  ASSERT_TRUE(glow);
  EXPECT_EQ(glow->kind, chunkfile::RecordKind::Picture);
  EXPECT_EQ(glow->picture.layerType, 4U);
  EXPECT_EQ(glow->picture.opacity, 0.5F);
  EXPECT_EQ(glow->picture.sysMem, 1U);
  const std::optional<Record> jump = copy.find("jump");
  ASSERT_TRUE(jump);
  EXPECT_EQ(jump->wave.volume, 0.8);
  EXPECT_EQ(jump->wave.loop, 1U);
  EXPECT_EQ(payloadOf(*copy.find("level1")), test::readFile(examples / "assets" / "level1.dat"));
}

TEST_F(ArchiveFile, AFileThatCannotBeMapped) {
  Archive archive;
  std::string error;
  EXPECT_FALSE(archive.open("missing.chk", error));
  EXPECT_EQ(error, "missing.chk: No such file or directory");
  EXPECT_EQ(archive.count(), 0U);
  EXPECT_EQ(archive.name(), "missing.chk");
}

}  // namespace
