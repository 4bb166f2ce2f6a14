// Names for temporary files beside a target, shared by both file layers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// ".NAME.XXXXXX" in the folder of `path` (the part up to the last of
// `separators`), the X's drawn from `state` (never 0; advanced by each call).
// The names need only differ often: exclusive creation settles any clash.
inline std::string temporaryName(const std::string& path, std::string_view separators,
                                 std::uint64_t& state) {
  // xorshift64
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  static constexpr char kDigits[] =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  constexpr std::uint64_t kDigitCount = sizeof kDigits - 1;
  std::string suffix(6, '0');
  std::uint64_t bits = state;
  for (char& c : suffix) {
    c = kDigits[bits % kDigitCount];
    bits /= kDigitCount;
  }
  const std::size_t cut = path.find_last_of(separators);
  const std::size_t start = cut == std::string::npos ? 0 : cut + 1;
  return path.substr(0, start) + "." + path.substr(start) + "." + suffix;
}

}  // namespace platform
