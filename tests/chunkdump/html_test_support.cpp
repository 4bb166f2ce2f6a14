/*
 * Builds the byte strings that the chunkdump HTML tests feed in, and reads back the pages those
 * tests get. Records are assembled from `recordHead`, a kind-specific property image and the
 * payload, while BMP, PNG and WAV files are written field by field in little- or big-endian order
 * as each format needs. On the reading side, plain string searches pull out opening tags,
 * attribute values, a tag skeleton and the JSON cards of a page. `member` and `cardField` scan
 * cards using the two JSON helpers kept in an unnamed namespace.
 */
#include "chunkdump/html_test_support.h"

#include <algorithm>
#include <string>

#include "support/test_support.h"

namespace test {

namespace {

// Five little-endian fields in declaration order, then 128 zero bytes of padding.
std::string pictureImage(const PictureFields& f) {
  return u32le(f.flags) + u32le(f.layerType) + f32le(f.opacity) + u32le(f.colorKey) +
         u32le(f.sysMem) + std::string(128, '\0');
}

// Eight zero bytes come first, so volume and balance sit after them; a zero word closes the image.
std::string waveImage(const WaveFields& f) {
  return std::string(8, '\0') + f64le(f.volume) + f64le(f.balance) + u32le(f.loop) + u32le(0);
}

std::string record(std::string_view id, std::string_view path, std::uint32_t kind,
                   const std::string& image, std::string_view payload) {
  // The length given to the head counts image and payload only, not the head itself.
  const auto length = static_cast<std::uint32_t>(image.size() + payload.size());
  return recordHead(id, path, kind, length) + image + std::string(payload);
}

std::string u16le(std::uint16_t v) {
  // Low byte first: 0x1234 becomes 0x34, 0x12.
  return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

}  // namespace

std::string pictureRecord(std::string_view id, std::string_view path, const PictureFields& fields,
                          std::string_view payload) {
  return record(id, path, 1, pictureImage(fields), payload);
}

std::string waveRecord(std::string_view id, std::string_view path, const WaveFields& fields,
                       std::string_view payload) {
  return record(id, path, 2, waveImage(fields), payload);
}

std::string dataRecord(std::string_view id, std::string_view path, std::string_view payload) {
  // Kind 0 records carry no property image, so their length is the payload's alone.
  return record(id, path, 0, "", payload);
}

std::string bmpFile(std::size_t width, const std::vector<std::uint32_t>& pixels) {
  // `width` must be non-zero; pixels left over after whole rows are dropped.
  const std::size_t height = pixels.size() / width;
  // Each row is padded to a multiple of four bytes: width 5 gives 15 bytes, rounded to 16.
  const std::size_t rowSize = (width * 3 + 3) / 4 * 4;
  std::string rows;
  // The post-decrement test lets the unsigned counter reach row 0 without wrapping.
  for (std::size_t y = height; y-- > 0;) {  // bottom row first
    std::string row;
    for (std::size_t x = 0; x < width; ++x) {
      const std::uint32_t rgb = pixels[y * width + x];
      // BMP stores each pixel as blue, green, red.
      row += {static_cast<char>(rgb & 0xFF), static_cast<char>(rgb >> 8 & 0xFF),
              static_cast<char>(rgb >> 16 & 0xFF)};
    }
    row.resize(rowSize, '\0');
    rows += row;
  }
  const auto dataSize = static_cast<std::uint32_t>(rows.size());
  // Pixel data starts at 54, after the 14-byte file header and the 40-byte info header; a positive
  // height means rows run bottom-up, with 1 plane, 24 bits and no compression.
  return "BM" + u32le(54 + dataSize) + u32le(0) + u32le(54) + u32le(40) +
         u32le(static_cast<std::uint32_t>(width)) + u32le(static_cast<std::uint32_t>(height)) +
         u16le(1) + u16le(24) + u32le(0) + u32le(dataSize) + u32le(2835) + u32le(2835) + u32le(0) +
         u32le(0) + rows;
}

namespace {

std::uint32_t foldBytes(std::string_view bytes, std::uint32_t (*step)(std::uint32_t, unsigned char),
                        std::uint32_t start) {
  std::uint32_t value = start;
  for (char c : bytes) value = step(value, static_cast<unsigned char>(c));
  return value;
}

std::uint32_t crcStep(std::uint32_t crc, unsigned char byte) {
  crc ^= byte;
  // `0U - (crc & 1U)` is all ones only when the low bit is set, so the reflected CRC-32 polynomial
  // is XORed in without a branch.
  for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
  return crc;
}

std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16 & 0xFF),
          static_cast<char>(v >> 8 & 0xFF), static_cast<char>(v & 0xFF)};
}

std::string pngChunk(const std::string& type, const std::string& body) {
  // The PNG CRC covers type and body but not the length; it starts at all ones and is complemented
  // at the end.
  const std::uint32_t crc = ~foldBytes(type + body, crcStep, 0xFFFFFFFFU);
  return be32(static_cast<std::uint32_t>(body.size())) + type + body + be32(crc);
}

// A zlib stream of stored deflate blocks.
std::string zlibStored(const std::string& data) {
  // 0x7801 is a multiple of 31, as the zlib header check requires.
  std::string out = "\x78\x01";
  constexpr std::size_t kBlock = 65535;
  // The `at == 0` test makes empty data still produce one empty final block.
  for (std::size_t at = 0; at == 0 || at < data.size(); at += kBlock) {
    const std::string part = data.substr(at, kBlock);
    // A header byte of 1 marks the final stored block and 0 a non-final one; LEN is followed by
    // its one's complement NLEN.
    const bool last = at + kBlock >= data.size();
    const auto n = static_cast<std::uint16_t>(part.size());
    out += std::string(1, last ? '\x01' : '\x00') + u16le(n) +
           u16le(static_cast<std::uint16_t>(~n)) + part;
  }
  // Adler-32 of the uncompressed data, appended big-endian as b then a.
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (char c : data) {
    a = (a + static_cast<unsigned char>(c)) % 65521;
    b = (b + a) % 65521;
  }
  return out + be32(b << 16 | a);
}

}  // namespace

std::string pngFile(std::size_t width, const std::vector<std::uint32_t>& pixels) {
  const std::size_t height = pixels.size() / width;
  std::string rows;
  for (std::size_t y = 0; y < height; ++y) {
    // Each scanline starts with filter type 0, so its bytes are the raw pixels.
    rows.push_back('\0');  // no filter
    for (std::size_t x = 0; x < width; ++x) {
      const std::uint32_t rgb = pixels[y * width + x];
      // Unlike bmpFile, bytes go red, green, blue.
      rows += {static_cast<char>(rgb >> 16 & 0xFF), static_cast<char>(rgb >> 8 & 0xFF),
               static_cast<char>(rgb & 0xFF)};
    }
  }
  // Bit depth 8, colour type 2 (truecolour), then zero compression, filter and interlace bytes.
  const std::string header = be32(static_cast<std::uint32_t>(width)) +
                             be32(static_cast<std::uint32_t>(height)) + "\x08\x02" +
                             std::string(3, '\0');
  return "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", header) + pngChunk("IDAT", zlibStored(rows)) +
         pngChunk("IEND", "");
}

std::string wavFile(std::size_t samples) {
  std::string data;
  // Eight samples of 0x40, then eight of 0xc0: a 16-sample period.
  for (std::size_t i = 0; i < samples; ++i) data.push_back(i / 8 % 2 == 0 ? '\x40' : '\xc0');
  const std::string format =
      "fmt " + u32le(16) + u16le(1) + u16le(1) + u32le(8000) + u32le(8000) + u16le(1) + u16le(8);
  const std::string body =
      "WAVE" + format + "data" + u32le(static_cast<std::uint32_t>(data.size())) + data;
  // The RIFF size counts everything after the size field, "WAVE" included.
  return "RIFF" + u32le(static_cast<std::uint32_t>(body.size())) + body;
}

std::vector<std::string> openTags(std::string_view page, std::string_view name) {
  std::vector<std::string> tags;
  const std::string start = "<" + std::string(name);
  for (std::size_t at = page.find(start); at != std::string_view::npos;
       at = page.find(start, at + 1)) {
    const char after = page.size() > at + start.size() ? page[at + start.size()] : '\0';
    // Only a space or '>' may follow the name, so searching "<b" skips "<br>"; a match at the very
    // end of the page is skipped.
    if (after != ' ' && after != '>') continue;
    tags.emplace_back(page.substr(at, page.find('>', at) - at + 1));
  }
  return tags;
}

std::string attribute(std::string_view tag, std::string_view name, bool* has) {
  // The leading space and the `="` keep "id" from matching inside "data-id"; only double-quoted
  // values are found.
  const std::string start = " " + std::string(name) + "=\"";
  const std::size_t at = tag.find(start);
  if (has != nullptr) *has = at != std::string_view::npos;
  if (at == std::string_view::npos) return "";
  const std::size_t from = at + start.size();
  return std::string(tag.substr(from, tag.find('"', from) - from));
}

// Text outside tags is dropped, and quoted values are dropped with their quotes kept: `<a
// href="x">hi</a>` gives `<a href="">` and `</a>`, each on its own line.
std::string tagSkeleton(std::string_view page) {
  std::string skeleton;
  bool inTag = false;
  bool inValue = false;
  for (char c : page) {
    if (!inTag) {
      if (c == '<') {
        inTag = true;
        skeleton.push_back(c);
      }
      continue;
    }
    if (c == '"') {
      inValue = !inValue;
      skeleton.push_back(c);
    } else if (!inValue) {
      skeleton.push_back(c);
      if (c == '>') {
        inTag = false;
        skeleton.push_back('\n');
      }
    }
  }
  return skeleton;
}

std::vector<std::string> cardsOf(std::string_view page) {
  // The opening must match byte for byte; any other layout yields no cards.
  const std::string_view open = "<script type=\"application/json\" id=\"records\">[\n";
  const std::size_t start = page.find(open);
  if (start == std::string_view::npos) return {};
  std::string_view block = page.substr(start + open.size());
  // Without the closing marker, the rest of the page is read as the block.
  block = block.substr(0, block.find("]</script>"));
  std::vector<std::string> cards;
  while (!block.empty()) {
    std::string_view line = block.substr(0, block.find('\n'));
    // `min` covers a last line that has no newline after it.
    block.remove_prefix(std::min(block.size(), line.size() + 1));
    // The trailing comma between objects is dropped, so each card is one bare object.
    if (line.ends_with(',')) line.remove_suffix(1);
    cards.emplace_back(line);
  }
  return cards;
}

namespace {

// The JSON string that starts at `at` (its opening quote), its escapes read;
// `at` ends past its closing quote.
std::string jsonText(std::string_view json, std::size_t& at) {
  std::string text;
  for (++at; at < json.size() && json[at] != '"'; ++at) {
    if (json[at] != '\\') {
      text.push_back(json[at]);
      continue;
    }
    const char escaped = json[++at];
    switch (escaped) {
      case 'n': text.push_back('\n'); break;
      case 't': text.push_back('\t'); break;
      case 'u': {
        const unsigned code = std::stoul(std::string(json.substr(at + 1, 4)), nullptr, 16);
        at += 4;
        if (code < 0x80) {
          text.push_back(static_cast<char>(code));
        } else {
          // At this point `at` is on the last hex digit, so `at - 3` is the first.
          text += "\\u" + std::string(json.substr(at - 3, 4));  // kept as written
        }
        break;
      }
      default: text.push_back(escaped);
    }
  }
  ++at;
  return text;
}

// The end of the JSON value that starts at `at`.
std::size_t valueEnd(std::string_view json, std::size_t at) {
  int depth = 0;
  for (; at < json.size(); ++at) {
    const char c = json[at];
    if (c == '"') {
      (void)jsonText(json, at);
      // jsonText leaves `at` past the closing quote, and the loop's `++at` would skip one more
      // character.
      --at;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      // A closer at depth 0 ends the value itself, as when the value is the last member of an
      // object.
      if (depth-- == 0) return at;
    } else if (c == ',' && depth == 0) {
      return at;
    }
  }
  return at;
}

}  // namespace

std::string member(std::string_view card, std::string_view name) {
  // The first match anywhere in the card counts, even one inside a nested object; no space may
  // follow the key.
  const std::string key = "\"" + std::string(name) + "\":";
  std::size_t at = card.find(key);
  if (at == std::string_view::npos) return "";
  at += key.size();
  if (card[at] == '"') return jsonText(card, at);
  return std::string(card.substr(at, valueEnd(card, at) - at));
}

std::string cardField(std::string_view card, std::string_view name) {
  // Looks for a two-element array that starts with the name, then reads the string after it.
  const std::string key = "[\"" + std::string(name) + "\",";
  std::size_t at = card.find(key);
  if (at == std::string_view::npos) return "";
  at += key.size();
  return jsonText(card, at);
}

std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + part.size())) {
    ++n;
  }
  return n;
}

}  // namespace test
