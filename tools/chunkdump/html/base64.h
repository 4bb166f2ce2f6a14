// Base64 (RFC 4648, with padding): how the HTML page carries payloads and
// hashes as text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Appends the encoding of `bytes` to `out`.
void appendBase64(std::string& out, std::string_view bytes);

std::string base64(std::string_view bytes);

// The length of the encoding of `bytes` bytes.
constexpr std::uint64_t base64Length(std::uint64_t bytes) {
  return (bytes + 2) / 3 * 4;
}
