// PropertyBlock: the 148-byte property image that picture and wave records
// carry, kept as the very bytes that go into the chunk file. Its picture and
// wave fields overlap (see chunkfile/format.h); writing one field overwrites
// whatever shares its bytes. Offsets are template arguments so that a field
// outside the image cannot compile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "chunkfile/format.h"

class PropertyBlock {
 public:
  static constexpr std::size_t kSize = chunkfile::kPropertyBlockSize;

  template <std::size_t Offset>
  std::uint32_t u32() const {
    static_assert(Offset + 4 <= kSize);
    return chunkfile::loadU32(bytes_.data() + Offset);
  }
  template <std::size_t Offset>
  void setU32(std::uint32_t v) {
    static_assert(Offset + 4 <= kSize);
    chunkfile::storeU32(bytes_.data() + Offset, v);
  }
  template <std::size_t Offset>
  void setF32(float v) {
    static_assert(Offset + 4 <= kSize);
    chunkfile::storeF32(bytes_.data() + Offset, v);
  }
  template <std::size_t Offset>
  void setF64(double v) {
    static_assert(Offset + 8 <= kSize);
    chunkfile::storeF64(bytes_.data() + Offset, v);
  }

  // Copies the `Size` bytes at `Offset` from `other`.
  template <std::size_t Offset, std::size_t Size>
  void copyFrom(const PropertyBlock& other) {
    static_assert(Offset + Size <= kSize);
    std::memcpy(bytes_.data() + Offset, other.bytes_.data() + Offset, Size);
  }

  void addFlags(std::uint32_t bits) {
    setU32<chunkfile::prop::kFlags>(u32<chunkfile::prop::kFlags>() | bits);
  }

  const unsigned char* data() const { return bytes_.data(); }

 private:
  std::array<unsigned char, kSize> bytes_{};
};
