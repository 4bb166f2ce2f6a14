/*
 * Encodes bytes as padded Base64 with the standard alphabet, turning each three input bytes into
 * four digits and a last group of one or two bytes into four digits ending in '='. base64 wraps
 * appendBase64 into a fresh string.
 */
#include "html/base64.h"

#include <cstddef>
#include <cstdint>

void appendBase64(std::string& out, std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const auto byte = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]));
  };
  // Reserves exactly what base64Length gives, so the appends below do not grow the string again.
  out.reserve(out.size() + (bytes.size() + 2) / 3 * 4);
  std::size_t at = 0;
  // Comparing the remaining count with 3, rather than at + 3 with the size, cannot overflow.
  for (; bytes.size() - at >= 3; at += 3) {
    const std::uint32_t group = byte(at) << 16 | byte(at + 1) << 8 | byte(at + 2);
    out.push_back(kDigits[group >> 18]);
    out.push_back(kDigits[group >> 12 & 0x3F]);
    out.push_back(kDigits[group >> 6 & 0x3F]);
    out.push_back(kDigits[group & 0x3F]);
  }
  const std::size_t rest = bytes.size() - at;
  if (rest == 0) return;
  // One trailing byte 'M' (0x4D) gives group 0x4D0000, digits 19 and 16, so "TQ==".
  const std::uint32_t group = byte(at) << 16 | (rest == 2 ? byte(at + 1) << 8 : 0);
  out.push_back(kDigits[group >> 18]);
  out.push_back(kDigits[group >> 12 & 0x3F]);
  out.push_back(rest == 2 ? kDigits[group >> 6 & 0x3F] : '=');
  out.push_back('=');
}

std::string base64(std::string_view bytes) {
  std::string out;
  appendBase64(out, bytes);
  return out;
}
