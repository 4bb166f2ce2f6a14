// The hash of a record id for the archive's index. It is seeded: each
// archive draws its own seed, so that a hostile file cannot be made, ahead
// of time, of ids that all land in one slot and turn every lookup into a
// scan. The seed enters the state before each word is mixed in, so two ids
// that collide under one seed do not collide under another by design.
// (Not a cryptographic hash: it only has to make such a file hard to build.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace chunkfile {

namespace id_hash_detail {

inline std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 32;
  x *= 0xd6e8feb86659fd93ULL;
  x ^= x >> 32;
  x *= 0xd6e8feb86659fd93ULL;
  x ^= x >> 32;
  return x;
}

// Up to 8 bytes of `text` from `at`, little-endian, zeros past its end.
inline std::uint64_t word(std::string_view text, std::size_t at) {
  std::uint64_t w = 0;
  const std::size_t end = at + 8 < text.size() ? at + 8 : text.size();
  for (std::size_t i = end; i > at; --i) w = (w << 8) | static_cast<unsigned char>(text[i - 1]);
  return w;
}

}  // namespace id_hash_detail

inline std::uint64_t hashId(std::uint64_t seed, std::string_view id) {
  std::uint64_t h = seed ^ (id.size() * 0x9e3779b97f4a7c15ULL);
  for (std::size_t at = 0; at < id.size(); at += 8) {
    h = id_hash_detail::mix(h ^ id_hash_detail::word(id, at)) + 0x9e3779b97f4a7c15ULL;
  }
  return id_hash_detail::mix(h);
}

}  // namespace chunkfile
