// What the HTML page makes of payloads and properties before any browser
// sees them: the format of a payload, a WAV file's facts, text and JSON,
// and the marks of what looks wrong.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chunkdump/html_test_support.h"
#include "html/marks.h"
#include "html/media_format.h"
#include "html/text_preview.h"
#include "html/wav_facts.h"
#include "support/test_support.h"

namespace {

using test::pictureRecord;
using test::waveRecord;

struct FormatCase {
  std::string bytes;
  std::string path;
  std::string name;
  std::string mime;
};

TEST(MediaFormat, FromTheFirstBytesOrForTgaTheName) {
  const FormatCase cases[] = {
      {"\x89PNG\r\n\x1a\n....", "", "PNG", "image/png"},
      {"\xff\xd8\xff\xe0", "", "JPEG", "image/jpeg"},
      {"GIF89a", "", "GIF", "image/gif"},
      {"GIF87a", "", "GIF", "image/gif"},
      {"RIFF\x10\x01\x01\x01WEBPVP8 ", "", "WebP", "image/webp"},
      {"BM", "", "BMP", "image/bmp"},
      {"DDS |", "", "DDS", ""},
      {std::string(18, '\0'), "art\\hero.TGA", "TGA", ""},
      {"RIFF\x10\x01\x01\x01WAVEfmt ", "", "WAV", "audio/wav"},
      {"OggS", "", "OGG", "audio/ogg"},
      {"ID3\x04", "", "MP3", "audio/mpeg"},
      {"\xff\xfb\x90", "", "MP3", "audio/mpeg"},
      {"fLaC", "", "FLAC", "audio/flac"},
      // Near misses.
      {"\x89PNG\r\n", "", "", ""},
      {"GIF90a", "", "", ""},
      {"RIFF\x10\x01\x01\x01"
       "AVI ",
       "", "", ""},
      {"\xff\xe1", "", "", ""},  // sync bits, no layer
      {"", "a.tga.bak", "", ""},
      {"", "", "", ""},
  };
  for (const FormatCase& c : cases) {
    const MediaFormat format = mediaFormatOf(test::bytesOf(c.bytes), c.path);
    EXPECT_EQ(format.name, c.name) << c.bytes << c.path;
    EXPECT_EQ(format.mime, c.mime) << c.bytes << c.path;
  }
}

std::string u16le(unsigned v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)};
}

// A WAV file: its chunks after "WAVE", as given.
std::string riffWave(const std::string& chunks) {
  return "RIFF" + test::u32le(static_cast<std::uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}

std::string fmtChunk(unsigned tag, unsigned channels, std::uint32_t rate, unsigned bits) {
  const std::uint32_t blockAlign = channels * bits / 8;
  return "fmt " + test::u32le(16) + u16le(tag) + u16le(channels) + test::u32le(rate) +
         test::u32le(rate * blockAlign) + u16le(blockAlign) + u16le(bits);
}

std::string dataChunk(std::uint32_t declared, std::size_t present) {
  return "data" + test::u32le(declared) + std::string(present, '\x11');
}

TEST(WavFacts, LengthRateChannelsAndSampleSize) {
  const std::pair<std::string, std::string> cases[] = {
      {test::wavFile(800), "0.100 s, 8000 Hz, mono, 8-bit PCM"},
      {riffWave(fmtChunk(1, 2, 44100, 16) + dataChunk(44100U * 4, std::size_t{44100} * 4)),
       "1.000 s, 44100 Hz, stereo, 16-bit PCM"},
      {riffWave(fmtChunk(3, 6, 48000, 32) +
                dataChunk(48000U * 24 / 2, std::size_t{48000} * 24 / 2)),
       "0.500 s, 48000 Hz, 6 channels, 32-bit float"},
      {riffWave(fmtChunk(0x11, 1, 22050, 4) + dataChunk(0, 0)),
       "length unknown (0 bytes a second); 22050 Hz, mono, 4-bit, encoding 0x0011"},
      // A LIST chunk of odd size before fmt, padded to even: skipped.
      {riffWave("LIST" + test::u32le(3) + "abc" + std::string(1, '\0') + fmtChunk(1, 1, 8000, 8) +
                dataChunk(4000, 4000)),
       "0.500 s, 8000 Hz, mono, 8-bit PCM"},
      // A data chunk that claims more than the file holds counts what is there.
      {riffWave(fmtChunk(1, 1, 8000, 8) + dataChunk(8000, 2000)),
       "0.250 s, 8000 Hz, mono, 8-bit PCM"},
      {riffWave(fmtChunk(1, 1, 8000, 8)), "no data chunk; 8000 Hz, mono, 8-bit PCM"},
      {riffWave(dataChunk(4, 4)), "no fmt chunk: nothing known of the sound"},
      {riffWave("fmt " + test::u32le(8) + std::string(8, '\0')),
       "no fmt chunk: nothing known of the sound"},
      {riffWave("fmt " + test::u32le(0xFFFFFFF0)), "no fmt chunk: nothing known of the sound"},
      {"RIFF", "no fmt chunk: nothing known of the sound"},
  };
  for (const auto& [file, facts] : cases) EXPECT_EQ(wavFacts(test::bytesOf(file)), facts);
}

TEST(TextPreview, TextIsUtf8WithoutControlBytes) {
  const std::pair<std::string, bool> cases[] = {
      {"hello\n", true},
      {"tab\there\r\n\f", true},
      {"\xef\xbb\xbf"
       "caf\xc3\xa9",
       true},
      {"", false},
      {"a\x01", false},
      {"a\x7f", false},
      {"a\xc2\x9b[2J", false},
      {"\xc2\xa0nbsp", true},
      {"caf\xe9", false},
      {std::string("a\0b", 3), false},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(isText(bytes), text) << bytes;
}

TEST(TextPreview, JsonLaidOutTokenForToken) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"{}", "{}"},
      {" [ ] ", "[]"},
      {"{\"a\":1,\"b\":[true,false,null],\"c\":{}}",
       "{\n  \"a\": 1,\n  \"b\": [\n    true,\n    false,\n    null\n  ],\n  \"c\": {}\n}"},
      // Tokens stay as written: no number is rounded, no key merged.
      {"[12345678901234567890, 1.0e+3, -0]", "[\n  12345678901234567890,\n  1.0e+3,\n  -0\n]"},
      {"{\"k\":1,\"k\":2}", "{\n  \"k\": 1,\n  \"k\": 2\n}"},
      {"[\"a,]}\\\"[{\"]", "[\n  \"a,]}\\\"[{\"\n]"},
      // Not one JSON object or array.
      {"\"text\"", std::nullopt},
      {"12", std::nullopt},
      {"{\"a\":1,}", std::nullopt},
      {"{\"a\" 1}", std::nullopt},
      {"[1 2]", std::nullopt},
      {"[tru]", std::nullopt},
      {"[1]]", std::nullopt},
      {"{1:2}", std::nullopt},
      {"[\"a\nb\"]", std::nullopt},
      {"[\"open", std::nullopt},
      {"[", std::nullopt},
      // Nesting too deep to read better laid out.
      {std::string(101, '[') + std::string(101, ']'), std::nullopt},
  };
  for (const auto& [text, pretty] : cases) EXPECT_EQ(prettyJson(text), pretty) << text;
}

constexpr std::uint32_t kOpacityFlag = 0x08;
constexpr std::uint32_t kColorKeyFlag = 0x20;

// The marks of each record of a file.
std::vector<std::vector<std::string>> marksOf(const std::string& records) {
  const std::string file = "CHNK" + records;
  RecordMarks marks;
  chunkfile::RecordReader reader(test::bytesOf(file));
  for (chunkfile::Record r; reader.next(r);) marks.add(r);
  EXPECT_FALSE(reader.failed());
  std::vector<std::vector<std::string>> all;
  chunkfile::RecordReader again(test::bytesOf(file));
  for (chunkfile::Record r; again.next(r);) all.push_back(marks.of(r));
  return all;
}

using Marks = std::vector<std::vector<std::string>>;

TEST(RecordMarks, InvisibleAndDuplicatedIds) {
  const Marks marks =
      marksOf(pictureRecord("a", "", {kOpacityFlag, 0, 0, 0, 0}, "BM") +
              pictureRecord("b", "", {kOpacityFlag, 0, -1, 0, 0}, "BM") +
              pictureRecord("a", "", {0, 0, 0, 0, 0}, "BM") + test::dataRecord("a", "", "") +
              test::dataRecord("c", "", "") + test::dataRecord("a", "", ""));
  EXPECT_EQ(marks, (Marks{
                       {"invisible: the opacity flag is set with opacity 0, drawn at 0",
                        "duplicated id: #2, #3, #5 use it too; a lookup by id finds this record"},
                       {"invisible: the opacity flag is set with opacity -1, drawn at 0"},
                       {"duplicated id: a lookup by id finds #0, not this record"},
                       {"duplicated id: a lookup by id finds #0, not this record"},
                       {},
                       {"duplicated id: a lookup by id finds #0, not this record"},
                   }));
}

// Pictures and waves share one property image: a volume statement after a
// picture's opacity writes the opacity and colour key bytes of the
// pictures after it, which then read as the volume's.
TEST(RecordMarks, PropertiesCarriedFromARecordOfTheOtherKind) {
  const std::string sprite = "BM";
  const std::string sound = test::wavFile(8);
  // A volume of 1 is 0x3ff0000000000000: opacity 0, colour key 0x3ff00000.
  const std::string blanked =
      pictureRecord("p", "", {kOpacityFlag | kColorKeyFlag, 0, 0.0F, 0x3ff00000, 0}, sprite);
  const Marks carried = marksOf(pictureRecord("logo", "", {kOpacityFlag, 4, 0.8F, 0, 0}, sprite) +
                                waveRecord("w", "", {1.0, 0, 0}, sound) + blanked);
  ASSERT_EQ(carried.size(), 3U);
  EXPECT_EQ(carried[2],
            (std::vector<std::string>{
                "invisible: the opacity flag is set with opacity 0, drawn at 0",
                "carried: its opacity and colour key bytes are the volume of wave #1 (1), "
                "written after this picture's own: opacity 0, colour key 0x3ff00000"}));
  EXPECT_EQ(carried[0], std::vector<std::string>{});
  EXPECT_EQ(carried[1], std::vector<std::string>{});

  // A picture whose flags do not draw those bytes, and a clean mix where
  // each record sets its own values, are not marked.
  const Marks clean = marksOf(waveRecord("w", "", {1.0, 0, 0}, sound) +
                              pictureRecord("p", "", {0x04, 4, 0, 0x3ff00000, 0}, sprite) +
                              pictureRecord("q", "", {kOpacityFlag, 0, 0.5F, 0, 0}, sprite) +
                              waveRecord("x", "", {0.5, 0, 0}, sound));
  EXPECT_EQ(clean, Marks(4));

  // A wave after a picture whose opacity (0.5: 0x3f000000) wrote its
  // volume's low bytes.
  const double written = std::bit_cast<double>(std::uint64_t{0x3f000000});
  const Marks wave = marksOf(waveRecord("w", "", {0.25, 0, 0}, sound) +
                             pictureRecord("p", "", {kOpacityFlag, 0, 0.5F, 0, 0}, sprite) +
                             waveRecord("x", "", {written, 0, 0}, sound));
  ASSERT_EQ(wave.size(), 3U);
  EXPECT_EQ(wave[2].size(), 1U);
  EXPECT_EQ(wave[2].empty() ? "" : wave[2][0].substr(0, 70),
            "carried: its volume bytes are the opacity and colour key of picture #1");
}

}  // namespace
