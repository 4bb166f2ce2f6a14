#include "scan/content_kind.h"

#include <cstdint>
#include <cstring>

namespace {

using Bytes = std::span<const unsigned char>;

bool startsWith(Bytes bytes, std::size_t at, std::string_view text) {
  return bytes.size() >= at + text.size() &&
         std::memcmp(bytes.data() + at, text.data(), text.size()) == 0;
}

bool endsWithNoCase(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  text = text.substr(text.size() - end.size());
  for (std::size_t i = 0; i < end.size(); ++i) {
    const char c =
        text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != end[i]) return false;
  }
  return true;
}

// An MPEG audio frame header: the sync bits, and a version, layer, bit rate
// and sample rate that are not the reserved values.
bool isMpegFrame(Bytes bytes) {
  if (bytes.size() < 3 || bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0) return false;
  const unsigned version = (bytes[1] >> 3) & 3U;
  const unsigned layer = (bytes[1] >> 1) & 3U;
  const unsigned bitRate = bytes[2] >> 4;
  const unsigned sampleRate = (bytes[2] >> 2) & 3U;
  return version != 1 && layer != 0 && bitRate != 15 && sampleRate != 3;
}

std::uint32_t u32At(Bytes bytes, std::size_t at) {
  return bytes.size() >= at + 4 ? chunkfile::loadU32(bytes.data() + at) : 0;
}

// "BM" and one of the sizes that the versions of the DIB header have.
bool isBmp(Bytes head) {
  if (!startsWith(head, 0, "BM")) return false;
  const std::uint32_t dibSize = u32At(head, 14);
  return dibSize == 12 || dibSize == 16 || dibSize == 40 || dibSize == 52 || dibSize == 56 ||
         dibSize == 64 || dibSize == 108 || dibSize == 124;
}

// The 18-byte TGA header: a colour map type of 0 or 1, a known image type
// (colour-mapped ones with a colour map), a size, a known pixel depth and
// the descriptor's two top bits clear.
bool isTgaHeader(Bytes head) {
  if (head.size() < 18) return false;
  const unsigned mapType = head[1];
  const unsigned imageType = head[2];
  const bool mapped = imageType == 1 || imageType == 9;
  const bool knownType =
      mapped || imageType == 2 || imageType == 3 || imageType == 10 || imageType == 11;
  const unsigned width = head[12] | (head[13] << 8U);
  const unsigned height = head[14] | (head[15] << 8U);
  const unsigned depth = head[16];
  const bool knownDepth = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
  return mapType <= 1 && knownType && (!mapped || mapType == 1) && width != 0 && height != 0 &&
         knownDepth && (head[17] & 0xC0) == 0;
}

}  // namespace

chunkfile::RecordKind kindOfContent(Bytes head, Bytes tail, std::string_view name) {
  using namespace std::string_view_literals;
  using chunkfile::RecordKind;
  if (isBmp(head) || startsWith(head, 0, "\x89PNG\r\n\x1a\n"sv) ||
      startsWith(head, 0, "\xff\xd8\xff"sv) || startsWith(head, 0, "GIF87a") ||
      startsWith(head, 0, "GIF89a") || (startsWith(head, 0, "DDS ") && u32At(head, 4) == 124)) {
    return RecordKind::Picture;
  }
  if ((startsWith(head, 0, "RIFF") && startsWith(head, 8, "WAVE")) || startsWith(head, 0, "OggS") ||
      startsWith(head, 0, "fLaC") || startsWith(head, 0, "ID3") || isMpegFrame(head)) {
    return RecordKind::Wave;
  }
  const bool tgaFooter = tail.size() == kContentTailSize &&
                         startsWith(tail, 8, std::string_view("TRUEVISION-XFILE.\0", 18));
  if (isTgaHeader(head) && (tgaFooter || endsWithNoCase(name, ".tga"))) return RecordKind::Picture;
  return RecordKind::Data;
}
