/*
 * Identifies a payload's format by comparing fixed signatures at fixed offsets, in a set order,
 * and falls back to the path only for TGA. hasAt does the bounded byte comparisons, and
 * endsWithNoCase does the name check. The first test that matches wins. The two local tables give
 * each known format its name, its browser type (empty for DDS and TGA) and whether it is a picture
 * or a sound.
 */
#include "html/media_format.h"

#include <cstring>

namespace {

bool hasAt(chunkfile::Bytes bytes, std::size_t at, std::string_view text) {
  // The size test comes first, so memcmp never reads past a payload shorter than the signature; an
  // empty payload matches nothing.
  return bytes.size() >= at + text.size() &&
         std::memcmp(bytes.data() + at, text.data(), text.size()) == 0;
}

bool endsWithNoCase(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  text = text.substr(text.size() - end.size());
  for (std::size_t i = 0; i < end.size(); ++i) {
    // Only `text` is lowered to ASCII lowercase, so `end` must already be lowercase: a path ending
    // ".TGA" matches ".tga", but an `end` of ".TGA" would match nothing.
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] + 32) : text[i];
    if (c != end[i]) return false;
  }
  return true;
}

// An MPEG audio frame header: eleven set bits, then a layer that is not 0.
bool startsAsMpegFrame(chunkfile::Bytes bytes) {
  return bytes.size() >= 2 && bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0 &&
         (bytes[1] & 0x06) != 0;
}

}  // namespace

MediaFormat mediaFormatOf(chunkfile::Bytes payload, std::string_view path) {
  using namespace std::string_view_literals;
  const MediaFormat pictures[] = {
      {"PNG", "image/png", true, false}, {"JPEG", "image/jpeg", true, false},
      {"GIF", "image/gif", true, false}, {"WebP", "image/webp", true, false},
      {"BMP", "image/bmp", true, false}, {"DDS", "", true, false},
      {"TGA", "", true, false},
  };
  const MediaFormat sounds[] = {
      {"WAV", "audio/wav", false, true},
      {"OGG", "audio/ogg", false, true},
      {"MP3", "audio/mpeg", false, true},
      {"FLAC", "audio/flac", false, true},
  };
  if (hasAt(payload, 0, "\x89PNG\r\n\x1a\n"sv)) return pictures[0];
  if (hasAt(payload, 0, "\xff\xd8\xff"sv)) return pictures[1];
  if (hasAt(payload, 0, "GIF87a") || hasAt(payload, 0, "GIF89a")) return pictures[2];
  // WebP and WAV share their first four bytes and differ at offset 8, so each test needs both
  // checks; the same payload cannot pass both.
  if (hasAt(payload, 0, "RIFF") && hasAt(payload, 8, "WEBP")) return pictures[3];
  if (hasAt(payload, 0, "BM")) return pictures[4];
  if (hasAt(payload, 0, "DDS ")) return pictures[5];
  if (hasAt(payload, 0, "RIFF") && hasAt(payload, 8, "WAVE")) return sounds[0];
  if (hasAt(payload, 0, "OggS")) return sounds[1];
  if (hasAt(payload, 0, "ID3") || startsAsMpegFrame(payload)) return sounds[2];
  if (hasAt(payload, 0, "fLaC")) return sounds[3];
  // TGA files have no signature at their start; their name tells.
  if (endsWithNoCase(path, ".tga")) return pictures[6];
  // No test matched: the result has an empty name and mime, and is neither picture nor sound.
  return {};
}
