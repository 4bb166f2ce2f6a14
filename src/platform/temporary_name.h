// Names for temporary files beside a target, shared by both file layers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// ".NAME.XXXXXX" in the folder of `path` (the part up to the last of
// `separators`), the X's drawn from `seed`: the clock, the process and the
// attempt, mixed. The names need only differ often: exclusive creation
// settles any clash, and the caller tries again with another seed.
inline std::string temporaryName(const std::string& path, std::string_view separators,
                                 std::uint64_t seed) {
  // splitmix64's finaliser: every bit of the seed reaches every digit.
  std::uint64_t bits = seed + 0x9e3779b97f4a7c15U;
  bits = (bits ^ (bits >> 30)) * 0xbf58476d1ce4e5b9U;
  bits = (bits ^ (bits >> 27)) * 0x94d049bb133111ebU;
  bits ^= bits >> 31;
  static constexpr char kDigits[] =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  constexpr std::uint64_t kDigitCount = sizeof kDigits - 1;
  std::string suffix(6, '0');
  for (char& c : suffix) {
    c = kDigits[bits % kDigitCount];
    bits /= kDigitCount;
  }
  const std::size_t cut = path.find_last_of(separators);
  const std::size_t start = cut == std::string::npos ? 0 : cut + 1;
  return path.substr(0, start) + "." + path.substr(start) + "." + suffix;
}

}  // namespace platform
