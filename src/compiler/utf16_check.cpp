/*
 * Spots scripts saved as UTF-16: a byte order mark refuses the script, and otherwise the place of
 * the NUL that ended the text is checked.
 */
#include "compiler/utf16_check.h"

#include <string_view>

namespace {

constexpr std::string_view kUtf16 = "the script is UTF-16; save it as UTF-8";

bool isAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

bool refuseUtf16Script(Compilation& c) {
  if (!c.reader.startsWithUtf16Mark()) return false;
  c.diagnostics.errorAt(0, kUtf16);
  return true;
}

void warnIfUtf16Script(Compilation& c, std::size_t nulByte) {
  const std::string_view bytes = c.reader.bytes();
  // For example, "ab" saved little-endian is 'a',0,'b',0, so the NUL sits at 1 after 'a'.
  const bool littleEndian = (nulByte == 1 || nulByte == 3) && isAsciiLetter(bytes[nulByte - 1]);
  const bool bigEndian = (nulByte == 0 || nulByte == 2) && nulByte + 1 < bytes.size() &&
                         isAsciiLetter(bytes[nulByte + 1]);
  if (littleEndian || bigEndian) c.diagnostics.warningAt(nulByte, kUtf16);
}
