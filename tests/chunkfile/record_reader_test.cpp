// The reader library: chunk files that chunkc writes read back field by
// field, and hostile files stop the walk with a precise error.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "chunkfile/record_reader.h"
#include "support/test_support.h"

namespace {

using chunkfile::Lookup;
using chunkfile::Record;
using chunkfile::RecordKind;
using chunkfile::RecordReader;
using test::bytesOf;
using test::recordHead;

std::string payloadOf(const Record& r) {
  return {r.payload.begin(), r.payload.end()};
}

// Calls next until it returns false, which happens both at a clean end and after an error. Callers
// tell the two apart with failed(). Each Record copied here keeps views into the reader's bytes,
// so the image must outlive the result.
std::vector<Record> readAll(RecordReader& reader) {
  std::vector<Record> records;
  for (Record r; reader.next(r);) records.push_back(r);
  return records;
}

// A payload whose bytes depend on their position, so a misplaced slice shows.
std::string pattern(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  // Byte i is (i*31 + seed) & 0xFF: seed 1 gives 1, 32, 63, ... Because 31 is odd, any 256
  // consecutive bytes take every value once, and each file gets its own seed, so a shifted or
  // swapped slice compares unequal.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + seed) & 0xFF);
  return bytes;
}

class ReaderRoundTrip : public test::ScratchTest {};

TEST_F(ReaderRoundTrip, EveryFieldReadsBackAsTheScriptSetIt) {
  // The sources are 822, 10, 300000, 40 and 0 bytes long, so one record has a large payload and
  // one has an empty payload.
  write("hero.bmp", pattern(822, 1));
  write("glow.bmp", pattern(10, 2));
  write("jump.wav", pattern(300000, 3));
  write("level.dat", pattern(40, 4));
  write("empty.bin", "");
  auto r = compile(
      "chunk out.chk\n"
      "picture hero file hero.bmp layertype normal opacity 1.0 colorkey ff00ff }\n"
      "picture glow file glow.bmp layertype addition opacity 0.5 sysmem }\n"
      "wave jump file jump.wav volume 0.8 balance -0.25 loop }\n"
      "data level file level.dat }\n"
      "data empty file empty.bin }\n"
      "}\n");
  ASSERT_EQ(r.err, "");
  const std::string file = read("out.chk");
  RecordReader reader(bytesOf(file));
  const auto records = readAll(reader);
  // next returned false without failed() being set, so the walk reached the end of the file rather
  // than stopping on an error.
  EXPECT_FALSE(reader.failed()) << reader.error().message();
  ASSERT_EQ(records.size(), 5U);

  struct Expected {
    const char* id;
    const char* path;
    RecordKind kind;
  };
  const Expected expected[] = {
      {"hero", "hero.bmp", RecordKind::Picture}, {"glow", "glow.bmp", RecordKind::Picture},
      {"jump", "jump.wav", RecordKind::Wave},    {"level", "level.dat", RecordKind::Data},
      {"empty", "empty.bin", RecordKind::Data},
  };
  // The first record starts just after the 4-byte magic. Each record takes a 264-byte head plus
  // `length` bytes.
  std::uint64_t offset = 4;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Record& rec = records[i];
    EXPECT_EQ(rec.index, i);
    EXPECT_EQ(rec.offset, offset) << i;
    EXPECT_EQ(rec.id, expected[i].id);
    EXPECT_EQ(rec.path, expected[i].path);
    EXPECT_EQ(rec.kind, expected[i].kind) << i;
    EXPECT_EQ(payloadOf(rec), read(expected[i].path)) << i;
    // The payload ends where the record ends, so any property image sits between the head and the
    // payload. For jump, length is the 32-byte property image plus 300000.
    EXPECT_EQ(rec.payloadOffset + rec.payload.size(), offset + 264 + rec.length) << i;
    // The views point into the image itself: nothing was copied.
    EXPECT_EQ(rec.payload.data(), bytesOf(file).data() + rec.payloadOffset) << i;
    offset += 264 + rec.length;
  }
  // After the last record the running offset equals the file size, so chunkc left no bytes after
  // the records.
  EXPECT_EQ(offset, file.size());

  const auto& hero = records[0].picture;
  EXPECT_EQ(hero.flags, 0x2CU);
  EXPECT_EQ(hero.layerType, 0U);
  EXPECT_EQ(hero.opacity, 1.0F);
  EXPECT_EQ(hero.colorKey, 0xff00ffU);
  EXPECT_EQ(hero.sysMem, 0U);
  const auto& glow = records[1].picture;
  EXPECT_EQ(glow.layerType, 4U);
  // layerTypeName maps the stored number 4 back to the script's word.
  EXPECT_EQ(chunkfile::layerTypeName(glow.layerType), "addition");
  EXPECT_EQ(glow.opacity, 0.5F);
  EXPECT_EQ(glow.colorKey, 0xff00ffU);  // carried over from hero
  EXPECT_EQ(glow.sysMem, 1U);
  const auto& jump = records[2].wave;
  EXPECT_EQ(jump.volume, 0.8);
  EXPECT_EQ(jump.balance, -0.25);
  EXPECT_EQ(jump.loop, 1U);
  // A wave carries a 32-byte property image and a data record carries none.
  EXPECT_EQ(records[2].properties.size(), 32U);
  EXPECT_EQ(records[3].properties.size(), 0U);
}

// The shipped example, compiled here from its own script and assets.
TEST_F(ReaderRoundTrip, TheExample) {
  // The assets are copied into the scratch folder, where the script is compiled, so the script's
  // relative asset paths resolve there.
  const std::filesystem::path examples = CHUNKC_EXAMPLES_DIR;
  std::filesystem::copy(examples / "assets", dir() / "assets");
  auto r = compile(test::readFile(examples / "game.chs"));
  ASSERT_EQ(r.err, "");
  const std::string file = read("game.chk");
  // The exact size pins the whole layout: a change in head size, property images or padding would
  // move it.
  EXPECT_EQ(file.size(), 5116U);
  RecordReader reader(bytesOf(file));
  const auto records = readAll(reader);
  EXPECT_FALSE(reader.failed());
  ASSERT_EQ(records.size(), 4U);
  for (const Record& rec : records) {
    std::string source(rec.path);
    // Stored paths may use backslashes. They become forward slashes so each path can be joined
    // onto the examples folder on any platform.
    std::replace(source.begin(), source.end(), '\\', '/');
    EXPECT_EQ(payloadOf(rec), test::readFile(examples / source)) << rec.id;
  }
  EXPECT_EQ(records[1].picture.layerType, 4U);
  EXPECT_EQ(records[1].picture.sysMem, 1U);
  EXPECT_EQ(records[2].wave.volume, 0.8);
  EXPECT_EQ(records[2].wave.balance, 0.25);
  EXPECT_EQ(records[3].id, "level1");
}

// Ids end at their NUL even when a longer earlier id left bytes behind; a
// path of 128 bytes or more fills its field with no NUL.
TEST_F(ReaderRoundTrip, TextFields) {
  // The path is 200 bytes, longer than the 128-byte path field, so only its first 128 bytes are
  // stored, with no terminator.
  const std::string longPath(200, 'n');
  write(longPath, "x");
  write("s.bin", "y");
  // The second id is shorter than the first, so it overwrites only the start of the id field. The
  // third id is 130 bytes, longer than the field can hold.
  compile("chunk out.chk data abcdefghijklmnopqrst file " + longPath +
          " } data vwxyz file s.bin } data " + std::string(130, 'i') + " } }");
  const std::string file = read("out.chk");
  RecordReader reader(bytesOf(file));
  const auto recs = readAll(reader);
  ASSERT_EQ(recs.size(), 3U);
  EXPECT_EQ(recs[0].path, std::string(128, 'n'));
  EXPECT_EQ(recs[1].id, "vwxyz");
  // idField is the raw field: "vwxyz" and its NUL, then "ghijklmnopqrst" left from the first id
  // and that id's own NUL at byte 20. The id view stops at the first NUL.
  EXPECT_EQ(recs[1].idField.substr(0, 21), std::string("vwxyz\0ghijklmnopqrst\0", 21));
  EXPECT_EQ(recs[1].path, "s.bin");
  // The 130-byte id reads back as its first 127 bytes, whereas the path above filled all 128.
  EXPECT_EQ(recs[2].id, std::string(127, 'i'));
}

TEST(ReaderLookup, FirstRecordOfAnIdAndWhatABadRecordHides) {
  // The file holds three one-byte records with ids a, b and a again. findRecord returns the first
  // match: index 0, path "1".
  const std::string good = "CHNK" + recordHead("a", "1", 0, 1) + "1" + recordHead("b", "2", 0, 1) +
                           "2" + recordHead("a", "3", 0, 1) + "3";
  Record found;
  chunkfile::ReadError error;
  ASSERT_EQ(chunkfile::findRecord(bytesOf(good), "a", found, error), Lookup::Found);
  EXPECT_EQ(found.path, "1");
  EXPECT_EQ(found.index, 0U);
  EXPECT_EQ(chunkfile::findRecord(bytesOf(good), "c", found, error), Lookup::Missing);
  // An empty id matches no record and is reported as Missing, not as an error.
  EXPECT_EQ(chunkfile::findRecord(bytesOf(good), "", found, error), Lookup::Missing);

  // Record 1 has kind 9. Looking up "a" stops at record 0 and never reaches it. Looking up "b" has
  // to read record 1 and reports Malformed at offset 269 = 4 + 264 + 1.
  const std::string bad = "CHNK" + recordHead("a", "1", 0, 1) + "1" + recordHead("b", "2", 9, 0);
  EXPECT_EQ(chunkfile::findRecord(bytesOf(bad), "a", found, error), Lookup::Found);
  ASSERT_EQ(chunkfile::findRecord(bytesOf(bad), "b", found, error), Lookup::Malformed);
  EXPECT_EQ(error.message(), "record 1 at offset 269: unknown kind 9");
}

struct Hostile {
  const char* name;
  std::string bytes;
  std::size_t readable;  // records handed out before the error
  std::string message;   // "" for a well-formed file
};

TEST(ReaderHostileFiles, StopWithAnErrorNamingIndexAndOffset) {
  // A 264-byte head plus 3 payload bytes makes 267, so the record after it starts at 4 + 267 =
  // 271, the offset named in the messages below.
  const std::string first = recordHead("ok", "ok.bin", 0, 3) + "abc";  // 267 bytes at offset 4
  // The two 0xFFFFFFFF cases check that the largest length and the largest kind are reported with
  // their full values. A length that large must be judged against the bytes present, not added
  // until it wraps.
  const Hostile cases[] = {
      {"empty", "", 0, "not a chunk file: it is empty"},
      {"three bytes", "CHN", 0, "not a chunk file: 3 bytes, fewer than the 4-byte magic"},
      {"bad magic", "CHNX" + first, 0,
       "not a chunk file: it starts with 43 48 4e 58, not the magic CHNK"},
      {"magic alone", "CHNK", 0, ""},
      {"truncated head", "CHNK" + first + recordHead("x", "y", 0, 0).substr(0, 100), 1,
       "record 1 at offset 271: record head cut short: 100 of its 264 bytes are in the file"},
      {"one byte after a record", "CHNK" + first + "z", 1,
       "record 1 at offset 271: record head cut short: 1 of its 264 bytes are in the file"},
      {"length past the end", "CHNK" + first + recordHead("x", "y", 0, 10) + "abc", 1,
       "record 1 at offset 271: length 10 runs past the end of the file: 3 bytes follow the "
       "record head"},
      {"largest length", "CHNK" + recordHead("x", "y", 2, 0xFFFFFFFF) + std::string(40, 'w'), 0,
       "record 0 at offset 4: length 4294967295 runs past the end of the file: 40 bytes follow "
       "the record head"},
      {"unknown kind", "CHNK" + first + recordHead("x", "y", 3, 0), 1,
       "record 1 at offset 271: unknown kind 3"},
      {"largest kind", "CHNK" + recordHead("x", "y", 0xFFFFFFFF, 0), 0,
       "record 0 at offset 4: unknown kind 4294967295"},
      {"picture shorter than its image", "CHNK" + recordHead("p", "q", 1, 10) + std::string(10, 0),
       0, "record 0 at offset 4: length 10 is less than the 148-byte property image of a picture"},
      {"wave shorter than its image", "CHNK" + recordHead("w", "q", 2, 31) + std::string(31, 0), 0,
       "record 0 at offset 4: length 31 is less than the 32-byte property image of a wave"},
  };
  for (const Hostile& c : cases) {
    RecordReader reader(bytesOf(c.bytes));
    const auto records = readAll(reader);
    EXPECT_EQ(records.size(), c.readable) << c.name;
    EXPECT_EQ(reader.failed(), !c.message.empty()) << c.name;
    if (reader.failed()) {
      EXPECT_EQ(reader.error().message(), c.message) << c.name;
    }
    // Every case that hands out a record starts with "ok", so the record read before a failure
    // still carries its payload intact.
    if (!records.empty()) {
      EXPECT_EQ(payloadOf(records[0]), "abc") << c.name;
    }
    // Once stopped, the reader stays stopped.
    Record more;
    // Once next has returned false, whether at the end or on an error, further calls keep
    // returning false.
    EXPECT_FALSE(reader.next(more)) << c.name;
  }
}

// Every prefix of a good file: whole records read back, and a cut inside a
// record is an error at that record, never a read past the end.
TEST(ReaderHostileFiles, EveryTruncation) {
  // The file holds three records. The picture has a 148-byte property image and 5 payload bytes.
  // The wave has a 32-byte image and 2 payload bytes. An empty data record ends the file.
  const std::string file = "CHNK" + recordHead("p", "p.bmp", 1, 148 + 5) + std::string(148, 'P') +
                           "12345" + recordHead("w", "w.wav", 2, 32 + 2) + std::string(32, 'W') +
                           "67" + recordHead("d", "d.dat", 0, 0);
  // These are the sizes at which whole records end: 4 (the magic alone), 421 = 4+264+153, 719 =
  // 421+264+34, and 983 = 719+264.
  const std::size_t ends[] = {4, 4 + 264 + 153, 4 + 264 + 153 + 264 + 34, file.size()};
  for (std::size_t size = 0; size <= file.size(); ++size) {
    // An exact-size copy, so a read past the end is a read outside the allocation.
    const std::vector<unsigned char> cut(file.begin(), file.begin() + static_cast<long>(size));
    RecordReader reader({cut.data(), cut.size()});
    std::size_t whole = 0;
    // Counts the records lying wholly within the first `size` bytes. ends[0] marks the magic, not
    // a record, so counting starts at 1.
    for (std::size_t i = 1; i < std::size(ends); ++i) whole += ends[i] <= size ? 1 : 0;
    std::size_t count = 0;
    for (Record r; reader.next(r);) ++count;
    const bool atBoundary = std::find(std::begin(ends), std::end(ends), size) != std::end(ends);
    EXPECT_EQ(count, whole) << size;
    // Only a cut at a boundary reads cleanly. Any other size fails, including sizes under 4, which
    // fail on the magic.
    EXPECT_EQ(reader.failed(), !atBoundary) << size;
    // Below 4 bytes the error concerns the magic, not a record, so no record fields are checked.
    // For example, size 500 gives whole = 1, and the error names record 1 at offset 421.
    if (reader.failed() && size >= 4) {
      EXPECT_TRUE(reader.error().atRecord) << size;
      EXPECT_EQ(reader.error().record, whole) << size;
      EXPECT_EQ(reader.error().offset, ends[whole]) << size;
    }
  }
}

}  // namespace
