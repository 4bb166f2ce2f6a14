// The chunk file's byte layout, shared by the writer (chunkc) and the reader
// library so that the format is defined in one place.
//
//   file:   "CHNK" magic, then records back to back until the end of the file
//   record: id[128] path[128] kind:u32 length:u32, then `length` bytes:
//           the property image (148 bytes picture, 32 wave, 0 data) and the
//           source file's bytes unchanged.
// All numbers are little-endian.
#pragma once

#include "chunkfile/needs_cxx20.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace chunkfile {

inline constexpr char kMagic[4] = {'C', 'H', 'N', 'K'};
inline constexpr std::size_t kMagicSize = 4;

inline constexpr std::size_t kIdFieldSize = 128;
inline constexpr std::size_t kPathFieldSize = 128;
// The head: id, path, kind and length, each right after the one before.
inline constexpr std::size_t kKindOffset = kIdFieldSize + kPathFieldSize;
inline constexpr std::size_t kLengthOffset = kKindOffset + 4;
inline constexpr std::size_t kRecordHeadSize = kLengthOffset + 4;
static_assert(kRecordHeadSize == 264, "the record head's layout is fixed");

// The code written into a record's kind field.
enum class RecordKind : std::uint32_t { Data = 0, Picture = 1, Wave = 2 };

inline constexpr std::size_t kPropertyBlockSize = 148;
inline constexpr std::size_t kPicturePropertySize = 148;
inline constexpr std::size_t kWavePropertySize = 32;

// Number of property bytes that follow the head of a record of this kind.
constexpr std::size_t propertySize(RecordKind kind) {
  switch (kind) {
    case RecordKind::Picture: return kPicturePropertySize;
    case RecordKind::Wave: return kWavePropertySize;
    case RecordKind::Data: break;
  }
  return 0;
}

// Offsets inside the property image. Picture and wave fields overlap: a
// loader reads the fields of the record's own kind.
namespace prop {
inline constexpr std::size_t kFlags = 0;      // u32, both kinds
inline constexpr std::size_t kLayerType = 4;  // u32, both kinds
inline constexpr std::size_t kOpacity = 8;    // f32, picture
inline constexpr std::size_t kColorKey = 12;  // u32, picture
inline constexpr std::size_t kSysMem = 16;    // u32, picture
inline constexpr std::size_t kVolume = 8;     // f64, wave
inline constexpr std::size_t kBalance = 16;   // f64, wave
inline constexpr std::size_t kLoop = 24;      // u32, wave (and picture's word 24)
}  // namespace prop

// The flag bits of the property image's first word, under the names the
// format gives them; all other bits are 0.
enum PropertyFlag : std::uint32_t {
  PROP_LAYERTYPE = 0x04,
  PROP_OPACITY = 0x08,
  PROP_COLORKEY = 0x20,
};

// Layer type codes; there is no 3.
enum class LayerType : std::uint32_t { Normal = 0, Light = 1, Dark = 2, Addition = 4 };

// The layer types by the names that scripts use for them.
struct LayerTypeName {
  std::string_view name;
  LayerType code;
};

inline constexpr LayerTypeName kLayerTypeNames[] = {
    {"normal", LayerType::Normal},
    {"light", LayerType::Light},
    {"dark", LayerType::Dark},
    {"addition", LayerType::Addition},
};

// The name of a layer type code, or "" for a code that has none.
constexpr std::string_view layerTypeName(std::uint32_t code) {
  for (const LayerTypeName& type : kLayerTypeNames) {
    if (static_cast<std::uint32_t>(type.code) == code) return type.name;
  }
  return {};
}

// "data", "picture" or "wave".
constexpr std::string_view kindName(RecordKind kind) {
  switch (kind) {
    case RecordKind::Picture: return "picture";
    case RecordKind::Wave: return "wave";
    case RecordKind::Data: break;
  }
  return "data";
}

// Little-endian stores and loads, independent of the host's byte order.
inline void storeU32(unsigned char* at, std::uint32_t v) {
  at[0] = static_cast<unsigned char>(v);
  at[1] = static_cast<unsigned char>(v >> 8);
  at[2] = static_cast<unsigned char>(v >> 16);
  at[3] = static_cast<unsigned char>(v >> 24);
}

inline std::uint32_t loadU32(const unsigned char* at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

inline void storeU64(unsigned char* at, std::uint64_t v) {
  storeU32(at, static_cast<std::uint32_t>(v));
  storeU32(at + 4, static_cast<std::uint32_t>(v >> 32));
}

inline std::uint64_t loadU64(const unsigned char* at) {
  return static_cast<std::uint64_t>(loadU32(at)) | static_cast<std::uint64_t>(loadU32(at + 4))
                                                       << 32;
}

inline void storeF32(unsigned char* at, float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  storeU32(at, bits);
}

inline float loadF32(const unsigned char* at) {
  std::uint32_t bits = loadU32(at);
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

inline void storeF64(unsigned char* at, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  storeU64(at, bits);
}

inline double loadF64(const unsigned char* at) {
  std::uint64_t bits = loadU64(at);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

}  // namespace chunkfile
