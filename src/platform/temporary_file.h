// Temporary files beside a target, as both disks make them: the name, the
// file, and its move over the target. Only the disk implementations (and a
// test of the signal handler) use these; everything else goes through Disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace platform {

// The longest name a folder entry may have, in bytes (NAME_MAX on Linux;
// Windows counts 255 UTF-16 units, of which an ANSI name has at least as
// many as bytes up to this many).
inline constexpr std::size_t kMaxNameSize = 255;

// ".NAME.XXXXXX" in the folder of `path` (the part up to the last of
// `separators`), the X's drawn from `seed`: the clock, the process and the
// attempt, mixed. A NAME too long to leave room for the 8 bytes around it
// is cut, so that the temporary name fits wherever the target's does. The
// names need only differ often: exclusive creation settles any clash, and
// the caller tries again with another seed.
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
  constexpr std::size_t kSuffixSize = 6;
  std::string suffix(kSuffixSize, '0');
  for (char& c : suffix) {
    c = kDigits[bits % kDigitCount];
    bits /= kDigitCount;
  }
  const std::size_t cut = path.find_last_of(separators);
  const std::size_t start = cut == std::string::npos ? 0 : cut + 1;
  constexpr std::size_t kMostOfName = kMaxNameSize - kSuffixSize - 2;
  return path.substr(0, start) + "." + path.substr(start, kMostOfName) + "." + suffix;
}

// Creates a new, uniquely named file for writing in the folder of `path`
// (taken as it is), with the permission bits a new file gets; its name goes
// to `temporary`. Until it is replaced or removed, SIGINT, SIGTERM and
// SIGHUP remove it.
bool createTemporaryBeside(const std::string& path, File& file, std::string& temporary,
                           std::string& error);

// Moves the file `from` over `to` in one step (both taken as they are).
bool replaceFile(const std::string& from, const std::string& to, std::string& error);

// Removes the file at `path` (taken as it is), if it can.
void removeFile(const std::string& path);

}  // namespace platform
