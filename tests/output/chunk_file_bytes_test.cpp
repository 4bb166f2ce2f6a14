// Golden bytes of chunk files.
#include <gtest/gtest.h>

#include <string>

#include "output/chunk_file_writer.h"
#include "support/test_support.h"

namespace {

using test::recordHead;
using test::u32le;

class ChunkFile : public test::ScratchTest {};

// A 5000-byte older out.chk must end up as exactly "CHNK", so the writer leaves none of the old
// file's tail behind.
TEST_F(ChunkFile, ChunkAloneWritesTheMagicAndCutsAnOlderFile) {
  write("out.chk", std::string(5000, 'x'));
  auto r = compile("chunk out.chk\n");
  EXPECT_EQ(r.out, "creating chunk file out.chk - \n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read("out.chk"), "CHNK");
}

TEST_F(ChunkFile, DataRecordOfThreeBytes) {
  write("a.bin", "abc");
  auto r = compile("chunk out.chk { data d { file a.bin ; } }");
  EXPECT_EQ(r.out, "creating chunk file out.chk - \nd : data a.bin saved. 3 bytes\n");
  const std::string expected = "CHNK" + recordHead("d", "a.bin", 0, 3) + "abc";
  // 271 is the 4-byte magic, a 264-byte record head and the 3 payload bytes, so this also pins the
  // head's size.
  ASSERT_EQ(expected.size(), 271U);
  EXPECT_EQ(read("out.chk"), expected);
}

// Payloads around the writer's copy buffer size and twice it, where each
// read asks for one byte more than is left.
TEST_F(ChunkFile, PayloadsOfManySizesPassUnchanged) {
  constexpr std::size_t kBuffer = ChunkFileWriter::kCopyBufferSize;
  // Both the empty payload and payloads one byte either side of one and two buffer sizes are
  // covered.
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, std::size_t{1000}, kBuffer - 2, kBuffer - 1, kBuffer,
        kBuffer + 1, 2 * kBuffer - 1, 2 * kBuffer, 2 * kBuffer + 1}) {
    std::string payload(size, '\0');
    // The pattern depends on the size, so each payload differs and bytes run through every value,
    // NUL included; for size 1000 the first byte is 1000 & 0xFF = 232.
    for (std::size_t i = 0; i < size; ++i) payload[i] = static_cast<char>((i * 7 + size) & 0xFF);
    write("p.bin", payload);
    auto r = compile("chunk out.chk data p file p.bin } }");
    EXPECT_EQ(r.out, "creating chunk file out.chk - \np : data p.bin saved. " +
                         std::to_string(size) + " bytes\n");
    EXPECT_EQ(read("out.chk"),
              "CHNK" + recordHead("p", "p.bin", 0, static_cast<std::uint32_t>(size)) + payload)
        << size;
  }
}

TEST_F(ChunkFile, PictureAndWaveCarryTheirPropertyImages) {
  write("pic.bin", std::string(10, 'p'));
  write("snd.bin", std::string(500, 's'));
  auto r = compile("chunk out.chk picture p { file pic.bin } wave w { file snd.bin } }");
  EXPECT_EQ(r.out,
            "creating chunk file out.chk - \n"
            "p : picture pic.bin saved. 10+148 bytes\n"
            "w : wave snd.bin saved. 500+32 bytes\n");
  // The kind is 1 for a picture and 2 for a wave. The size in the head counts the zeroed property
  // image too (158 = 10 + 148, 532 = 500 + 32), and that image comes before the source bytes.
  EXPECT_EQ(read("out.chk"), "CHNK" + recordHead("p", "pic.bin", 1, 158) + std::string(148, '\0') +
                                 std::string(10, 'p') + recordHead("w", "snd.bin", 2, 532) +
                                 std::string(32, '\0') + std::string(500, 's'));
}

// The id and path fields keep what longer, earlier texts left behind.
TEST_F(ChunkFile, FieldsKeepTheRestOfLongerEarlierTexts) {
  write("long-source-name.bin", "1");
  write("s.bin", "2");
  compile(
      "chunk out.chk data abcdefghijklmnopqrst file long-source-name.bin } "
      "data vwxyz file s.bin } }");
  const auto records = test::splitRecords(read("out.chk"));
  ASSERT_EQ(records.size(), 2U);
  // "vwxyz" and its NUL land over the start of "abcdefghijklmnopqrst", so "ghijklmnopqrst" stays
  // in the 128-byte field after them.
  EXPECT_EQ(records[1].id, test::field(std::string("vwxyz\0ghijklmnopqrst", 20), 128));
  EXPECT_EQ(records[1].path, test::field(std::string("s.bin\0ource-name.bin", 20), 128));
}

TEST_F(ChunkFile, PathOf128BytesOrMoreHasNoNulInItsField) {
  const std::string name(200, 'n');
  write(name, "x");
  compile("chunk out.chk data d file " + name + " } }");
  const auto records = test::splitRecords(read("out.chk"));
  ASSERT_EQ(records.size(), 1U);
  // A 200-byte path fills the field with its first 128 bytes and no NUL, yet the source is still
  // found and its byte packed.
  EXPECT_EQ(records[0].path, std::string(128, 'n'));
  EXPECT_EQ(records[0].payload, "x");
}

TEST_F(ChunkFile, LongIdentifierIsCutWithAnError) {
  write("a.bin", "a");
  const std::string id(130, 'i');
  auto r = compile("chunk out.chk\ndata " + id + " file a.bin } }");
  // Column 6 is where the id starts after "data ". The record is still written with the cut id,
  // but the run ends with status 1.
  EXPECT_EQ(r.err, "test.chs:2:6: error: identifier longer than 127 bytes; cut to its first 127\n");
  EXPECT_EQ(r.status, 1);
  const auto records = test::splitRecords(read("out.chk"));
  ASSERT_EQ(records.size(), 1U);
  EXPECT_EQ(records[0].id, std::string(127, 'i') + '\0');
}

TEST_F(ChunkFile, OverlongTokenIsReportedAtItsPosition) {
  write("a.bin", "a");
  auto r = compile("chunk out.chk\n  data d file a.bin }\n   " + std::string(300, 'w') + " }");
  EXPECT_EQ(r.err, "test.chs:3:4: error: token longer than 255 bytes; cut to its first 255\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(test::splitRecords(read("out.chk")).size(), 1U);
}

}  // namespace
