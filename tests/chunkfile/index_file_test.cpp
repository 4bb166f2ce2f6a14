// The index file beside a chunk file: an archive opened through it answers
// as one that walked the file; an index that does not match its chunk file
// (replaced, damaged, crafted) is not used, and says why.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "chunkfile/archive.h"
#include "chunkfile/index_file.h"
#include "chunkfile/record_table.h"
#include "support/test_support.h"

namespace {

using chunkfile::Archive;
using chunkfile::FileStamp;
using chunkfile::RecordTable;
using test::bytesOf;

std::string dataRecord(std::string_view id, std::string_view payload) {
  return test::recordHead(id, "src", 0, static_cast<std::uint32_t>(payload.size())) +
         std::string(payload);
}

// a, b, a again, c: 4 records.
const std::string kPack = "CHNK" + dataRecord("a", "first a") + dataRecord("b", "b") +
                          dataRecord("a", "second a") + dataRecord("c", "c");

FileStamp stampOf(const std::string& image, std::int64_t modified = 1234) {
  FileStamp stamp;
  stamp.size = image.size();
  stamp.modified = modified;
  return stamp;
}

// The index of `image` as the walk finds its records; `offsets` instead, when given.
std::string indexOf(const std::string& image, std::vector<std::uint64_t> offsets = {}) {
  if (offsets.empty()) {
    chunkfile::RecordReader reader(bytesOf(image));
    for (chunkfile::Record r; reader.next(r);) offsets.push_back(r.offset);
  }
  RecordTable table(0);
  for (const std::uint64_t offset : offsets) {
    table.add(offset, chunkfile::idAt(bytesOf(image), offset));
  }
  table.finish(bytesOf(image));
  return chunkfile::makeIndex(table, bytesOf(image), stampOf(image));
}

std::string withByte(std::string bytes, std::size_t at, char value) {
  bytes[at] = value;
  return bytes;
}

struct Mismatch {
  const char* name;
  std::string index;
  std::string image;
  FileStamp stamp;
  std::string why;
};

TEST(IndexFile, WhatDoesNotMatchItsChunkFileIsNotUsed) {
  const std::string good = indexOf(kPack);
  const std::string otherIds = "CHNK" + dataRecord("x", "first a") + dataRecord("b", "b") +
                               dataRecord("a", "second a") + dataRecord("y", "c");
  const std::uint64_t second = 4 + 264 + 7;
  const Mismatch cases[] = {
      {"not an index", "CHNKIDX0" + good.substr(8), kPack, stampOf(kPack), "not an index file"},
      {"cut short", good.substr(0, 39), kPack, stampOf(kPack), "not an index file"},
      {"another size", good, kPack, stampOf(kPack + "x"),
       "the chunk file's size differs from the index's"},
      {"another time", good, kPack, stampOf(kPack, 1235),
       "the chunk file's time differs from the index's"},
      {"a byte changed", withByte(good, 41, '\x01'), kPack, stampOf(kPack),
       "its checksum does not hold"},
      {"ids of another file", good, otherIds, stampOf(otherIds),
       "its first or last record is not the chunk file's"},
      {"a record left out at the end", indexOf(kPack, {4, second}), kPack, stampOf(kPack),
       "its first or last record is not the chunk file's"},
      {"offsets out of order", indexOf(kPack, {4, second + 264, second}), kPack, stampOf(kPack),
       "record 2's offset is out of order or place"},
      {"an offset inside a head", indexOf(kPack, {4, 100}), kPack, stampOf(kPack),
       "record 1's offset is out of order or place"},
      {"no first record at 4", indexOf(kPack, {second}), kPack, stampOf(kPack),
       "record 0's offset is out of order or place"},
  };
  for (const Mismatch& c : cases) {
    RecordTable table(0);
    std::string why;
    EXPECT_FALSE(chunkfile::readIndex(bytesOf(c.index), bytesOf(c.image), c.stamp, table, why))
        << c.name;
    EXPECT_EQ(why, c.why) << c.name;
    EXPECT_EQ(table.size(), 0U) << c.name;
  }
  RecordTable table(0);
  std::string why;
  ASSERT_TRUE(chunkfile::readIndex(bytesOf(good), bytesOf(kPack), stampOf(kPack), table, why))
      << why;
  EXPECT_EQ(table.size(), 4U);
}

class IndexedArchive : public test::ScratchTest {};

// Written beside a chunk file that chunkc packed, the index is used on the
// next open, and the archive answers as the walk does; once chunkc has
// replaced the chunk file, the old index is not used.
TEST_F(IndexedArchive, AnswersAsTheWalkAndIsDroppedWhenTheFileIsReplaced) {
  write("a.dat", "a");
  write("b.dat", "bb");
  const std::string script =
      "chunk game.chk { data a { file a.dat ; } picture b { file b.dat ; opacity 0.5 ; }"
      " data a { file b.dat ; } wave c { file a.dat ; volume 0.25 ; } }\n";
  write("game.chs", script);
  ASSERT_EQ(test::runChunkc({"game.chs"}, dir()).status, 0);
  Archive walked;
  std::string error;
  ASSERT_TRUE(walked.open("game.chk", error)) << error;
  EXPECT_FALSE(walked.indexed());
  EXPECT_EQ(walked.indexNote(), "");
  ASSERT_TRUE(walked.writeIndex(error)) << error;

  Archive indexed;
  ASSERT_TRUE(indexed.open("game.chk", error)) << error;
  EXPECT_TRUE(indexed.indexed());
  EXPECT_EQ(indexed.indexNote(), "game.chk.idx: used");
  ASSERT_EQ(indexed.count(), walked.count());
  for (std::size_t i = 0; i < walked.count(); ++i) {
    EXPECT_EQ(indexed.at(i)->offset, walked.at(i)->offset) << i;
  }
  for (const char* id : {"a", "b", "c", "d", ""}) {
    const auto expected = walked.find(id);
    const auto found = indexed.find(id);
    ASSERT_EQ(found.has_value(), expected.has_value()) << id;
    if (found) {
      EXPECT_EQ(found->index, expected->index) << id;
    }
  }
  EXPECT_EQ(indexed.duplicateIds(), std::vector<std::string_view>{"a"});
  EXPECT_EQ(indexed.find("b")->picture.opacity, 0.5F);

  write("b.dat", "b2");
  ASSERT_EQ(test::runChunkc({"game.chs"}, dir()).status, 0);
  chunkfile::Changes changes;
  ASSERT_EQ(indexed.reloadIfChanged(changes, error), chunkfile::Reload::Reloaded) << error;
  EXPECT_FALSE(indexed.indexed());
  EXPECT_EQ(indexed.indexNote(),
            "game.chk.idx: not used: the chunk file's time differs from the index's");
  EXPECT_EQ(changes.changed, std::vector<std::string>{"b"});
}

// A record damaged in place behind a matching index (the same size and
// time): found when it is read, the records around it intact.
TEST_F(IndexedArchive, ARecordDamagedInPlaceIsFoundWhenRead) {
  write("game.chk", kPack);
  // A time in whole seconds, which std::filesystem sets exactly everywhere
  // (on Windows it keeps no fractions).
  const auto time = std::chrono::floor<std::chrono::seconds>(
      std::filesystem::last_write_time(dir() / "game.chk"));
  std::filesystem::last_write_time(dir() / "game.chk", time);
  Archive archive;
  std::string error;
  ASSERT_TRUE(archive.open("game.chk", error) && archive.writeIndex(error)) << error;
  archive = {};
  const std::size_t bKind = 4 + 264 + 7 + 256;
  write("game.chk", withByte(kPack, bKind, '\x09'));
  std::filesystem::last_write_time(dir() / "game.chk", time);

  ASSERT_TRUE(archive.open("game.chk", error)) << error;
  ASSERT_TRUE(archive.indexed());
  EXPECT_EQ(archive.count(), 4U);
  EXPECT_FALSE(archive.find("b"));
  EXPECT_FALSE(archive.at(1));
  EXPECT_EQ(archive.find("c")->index, 3U);
}

}  // namespace
