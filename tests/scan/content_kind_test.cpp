// The kind of record a scanned file becomes, from its first bytes (and a
// TGA file's footer or name): each format's signature, and near misses
// that stay data.
#include "scan/content_kind.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using chunkfile::RecordKind;
using namespace std::string_literals;

// Views the string's bytes as unsigned bytes without copying, so the span is valid only while the
// string lives; each call below passes a case's fields, which outlive it.
std::span<const unsigned char> bytesOf(const std::string& text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// An 18-byte TGA header: true colour, 2 x 2, 32 bits.
const std::string kTgaHeader = "\0\0\2\0\0\0\0\0\0\0\0\0\2\0\2\0\x20\x08"s;
// The 26-byte TGA 2.0 footer: two four-byte zero offsets, then "TRUEVISION-XFILE." and its NUL; as
// the tail, it turns kTgaHeader into a picture under a name without a .tga extension.
const std::string kTgaFooter = "\0\0\0\0\0\0\0\0TRUEVISION-XFILE.\0"s;

// A TGA header has no signature, so TGA cases need a footer or a name besides it; a .tga name over
// bytes that are no TGA header still gives data, and "tile.TGA" shows an upper-case extension is
// enough.
TEST(ContentKind, FromEachFormatsSignature) {
  const struct {
    const char* what;
    std::string head;
    std::string tail;
    const char* name;
    // Other formats are told by head alone. The near misses keep a format's first bytes but break
    // the rest: "BM" and "DDS" as text, RIFF holding AVI, and MPEG frame headers with layer bits
    // 00 or bitrate index 15.
    RecordKind kind;
  } cases[] = {
      {"BMP", "BM\x36\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0"s, "", "x.dat", RecordKind::Picture},
      {"BMP, old header", "BM\x1a\0\0\0\0\0\0\0\x1a\0\0\0\x0c\0\0\0"s, "", "x",
       RecordKind::Picture},
      {"PNG", "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR"s, "", "x", RecordKind::Picture},
      {"JPEG", "\xff\xd8\xff\xe0\0\x10JFIF"s, "", "x", RecordKind::Picture},
      {"GIF87a", "GIF87a\x01\0\x01\0"s, "", "x", RecordKind::Picture},
      {"GIF89a", "GIF89a\x01\0\x01\0"s, "", "x", RecordKind::Picture},
      {"DDS", "DDS \x7c\0\0\0\x07\x10\0\0"s, "", "x", RecordKind::Picture},
      {"TGA by name", kTgaHeader, "", "tile.TGA", RecordKind::Picture},
      {"TGA by footer", kTgaHeader, kTgaFooter, "tile.img", RecordKind::Picture},
      {"WAV", "RIFF\x24\0\0\0WAVEfmt "s, "", "x", RecordKind::Wave},
      {"Ogg", "OggS\0\x02\0\0"s, "", "x", RecordKind::Wave},
      {"FLAC", "fLaC\0\0\0\x22"s, "", "x", RecordKind::Wave},
      {"MP3 with a tag", "ID3\x03\0\0\0\0\0\0"s, "", "x", RecordKind::Wave},
      {"MP3 frame", "\xff\xfb\x90\x64"s, "", "x", RecordKind::Wave},
      {"text", "hello, world\n", "", "x.txt", RecordKind::Data},
      {"empty", "", "", "x", RecordKind::Data},
      // Near misses.
      {"BM text", "BMX: notes on the BMX level\n", "", "x", RecordKind::Data},
      {"DDS text", "DDS report, part 1\n", "", "x", RecordKind::Data},
      {"RIFF not WAVE", "RIFF\x24\0\0\0AVI LIST"s, "", "x", RecordKind::Data},
      {"TGA header alone", kTgaHeader, "", "tile.img", RecordKind::Data},
      {"TGA name, no header", "just bytes, really not a picture", "", "x.tga", RecordKind::Data},
      {"MPEG layer 0 (AAC)", "\xff\xf1\x50\x80"s, "", "x", RecordKind::Data},
      {"MPEG bad rate", "\xff\xfb\xf0\x64"s, "", "x", RecordKind::Data},
      {"cut PNG", "\x89PNG"s, "", "x", RecordKind::Data},
  };
  // c.what labels any mismatch, so a failing case names its format.
  for (const auto& c : cases) {
    EXPECT_EQ(kindOfContent(bytesOf(c.head), bytesOf(c.tail), c.name), c.kind) << c.what;
  }
}

}  // namespace
