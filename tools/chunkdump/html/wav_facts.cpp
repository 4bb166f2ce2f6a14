/*
 * Describes a WAV payload in one line without playing it: the fmt chunk gives the format tag,
 * channel count, sample rate, byte rate and bit depth, and the data chunk's size divided by the
 * byte rate gives the length in seconds. findChunk walks the chunks after the RIFF header and cuts
 * a chunk's size to the bytes there are, so every read after it that stays within that size stays
 * inside the payload. When a chunk is missing or the byte rate is zero, the facts known so far
 * follow a short note.
 */
#include "html/wav_facts.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "chunkfile/format.h"

namespace {

struct Chunk {
  std::size_t at = 0;  // of the chunk's body
  // As the chunk declares it, or the bytes left after the body when fewer.
  std::uint32_t size = 0;
};

// Low byte first: the bytes 0x44 0xAC give 0xAC44, 44100. The caller keeps at + 1 inside the
// bytes.
std::uint16_t u16At(chunkfile::Bytes bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// The first chunk named `id` after the RIFF header; its size is cut to the
// bytes there are.
std::optional<Chunk> findChunk(chunkfile::Bytes bytes, const char (&id)[5]) {
  constexpr std::size_t kChunkHead = 8;
  // The first 12 bytes are the RIFF header; a whole 8-byte chunk head (4-byte id, then a 4-byte
  // size) must fit before it is read.
  for (std::size_t at = 12; at + kChunkHead <= bytes.size();) {
    const std::uint32_t size = chunkfile::loadU32(bytes.data() + at + 4);
    const std::size_t body = at + kChunkHead;
    const std::size_t left = bytes.size() - body;
    if (std::memcmp(bytes.data() + at, id, 4) == 0) {
      return Chunk{body, size <= left ? size : static_cast<std::uint32_t>(left)};
    }
    // A chunk that claims all the bytes left, or more, leaves no room for another, so the walk
    // ends here instead of stepping past the end.
    if (size >= left) break;
    // A 3-byte chunk at 12 puts the next head at 12 + 8 + 3 + 1 = 24.
    at = body + size + (size & 1);  // chunks are padded to an even size
  }
  return std::nullopt;
}

std::string channelWords(unsigned channels) {
  if (channels == 1) return "mono";
  if (channels == 2) return "stereo";
  return std::to_string(channels) + " channels";
}

std::string encodingWords(unsigned tag, unsigned bits) {
  constexpr unsigned kPcm = 1;
  constexpr unsigned kFloat = 3;
  constexpr unsigned kExtensible = 0xFFFE;
  const std::string size = std::to_string(bits) + "-bit";
  if (tag == kPcm || tag == kExtensible) return size + " PCM";
  if (tag == kFloat) return size + " float";
  // Any other tag shows in hex, as "8-bit, encoding 0x0002" for tag 2; a 16-bit tag takes six
  // characters and the terminator, within the eight.
  char code[8];
  (void)std::snprintf(code, sizeof code, "0x%04x", tag);  // fits
  return size + ", encoding " + code;
}

}  // namespace

std::string wavFacts(chunkfile::Bytes payload) {
  const std::optional<Chunk> format = findChunk(payload, "fmt ");
  constexpr std::size_t kFormatSize = 16;
  // A size under 16 after the cut also covers a fmt chunk that the file ends inside.
  if (!format || format->size < kFormatSize) return "no fmt chunk: nothing known of the sound";
  const unsigned tag = u16At(payload, format->at);
  const unsigned channels = u16At(payload, format->at + 2);
  const std::uint32_t rate = chunkfile::loadU32(payload.data() + format->at + 4);
  const std::uint32_t bytesPerSecond = chunkfile::loadU32(payload.data() + format->at + 8);
  const unsigned bits = u16At(payload, format->at + 14);
  std::string facts =
      std::to_string(rate) + " Hz, " + channelWords(channels) + ", " + encodingWords(tag, bits);
  const std::optional<Chunk> data = findChunk(payload, "data");
  if (!data) return "no data chunk; " + facts;
  // Dividing by a zero byte rate is avoided by this check.
  if (bytesPerSecond == 0) return "length unknown (0 bytes a second); " + facts;
  char seconds[32];
  (void)std::snprintf(seconds, sizeof seconds, "%.3f s",
                      static_cast<double>(data->size) / bytesPerSecond);  // fits
  return std::string(seconds) + ", " + facts;
}
