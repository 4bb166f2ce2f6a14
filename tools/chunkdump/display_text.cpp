/*
 * Turns raw chunk-file bytes into text for terminals, JSON and hex dumps. utf8Length decides where
 * each well-formed UTF-8 sequence starts and ends. terminalText, jsonString and isWellFormedUtf8
 * walk the bytes with it, and each deals with a bad byte on its own before going on. Numbers print
 * in std::to_chars' shortest round-trip form, and JSON prints non-finite values as null.
 */
#include "display_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

bool isContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at `at`, 0 when there is none
// (overlong forms, surrogates and values past U+10FFFF are not well formed).
std::size_t utf8Length(std::string_view text, std::size_t at, char32_t& codePoint) {
  // byte reads without a bounds check: every caller keeps at below the size, and the length check
  // comes before any byte past the lead is read.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  // low and high bound the second byte only; narrowing them for E0, ED, F0 and F4 is what rejects
  // overlong forms, surrogates and values past U+10FFFF. For example, E0 80 80 fails because 0x80
  // is below 0xA0.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  // C0 and C1 could only lead overlong two-byte forms, so the range starts at C2.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Also rejects a sequence cut off by the end of the text.
  if (text.size() - at < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (!isContinuation(byte(i))) return 0;
    codePoint = codePoint << 6 | (byte(i) & 0x3F);
  }
  return length;
}

void appendEscaped(std::string& out, const char* format, unsigned char c) {
  char escaped[8];
  (void)std::snprintf(escaped, sizeof escaped, format, c);  // an escape always fits
  out.append(escaped);
}

// 32 bytes hold the shortest form of any float or double, so to_chars has room for every value.
template <typename T>
std::string shortestText(T value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return {text, result.ptr};
}

}  // namespace

// Printable means ASCII 0x20 to 0x7E, or a well-formed multi-byte sequence at U+00A0 or above,
// which leaves out the C1 controls. Anything else is written as \xNN and the walk moves on one
// byte, so C2 80 gives \xc2\x80.
std::string terminalText(std::string_view bytes) {
  std::string out;
  for (std::size_t at = 0; at < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[at]);
    char32_t codePoint = 0;
    const std::size_t length = utf8Length(bytes, at, codePoint);
    const bool printable =
        length == 1 ? (c >= 0x20 && c < 0x7F) : (length > 1 && codePoint >= 0xA0);
    if (printable) {
      out.append(bytes.substr(at, length));
      at += length;
    } else {
      appendEscaped(out, "\\x%02x", c);
      ++at;
    }
  }
  return out;
}

// Counts one column per byte that is not a continuation byte, so each code point counts once
// whatever its width on screen: é (C3 A9) counts 1.
std::size_t displayWidth(std::string_view text) {
  std::size_t width = 0;
  for (char c : text) {
    if (!isContinuation(static_cast<unsigned char>(c))) ++width;
  }
  return width;
}

std::string jsonString(std::string_view bytes) {
  std::string out = "\"";
  for (std::size_t at = 0; at < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[at]);
    char32_t codePoint = 0;
    const std::size_t length = utf8Length(bytes, at, codePoint);
    if (length == 0) {
      out.append("\\ufffd");
      ++at;
      continue;
    }
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20) {
      appendEscaped(out, "\\u%04x", c);
    } else {
      out.append(bytes.substr(at, length));
    }
    at += length;
  }
  out.push_back('"');
  return out;
}

bool isWellFormedUtf8(std::string_view bytes) {
  char32_t codePoint = 0;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = utf8Length(bytes, at, codePoint);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

// Lowercase, two digits per byte, high nibble first.
std::string hexString(std::string_view bytes) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out.push_back(kHexDigits[b >> 4]);
    out.push_back(kHexDigits[b & 0xF]);
  }
  return out;
}

std::string decimalText(float value) {
  return shortestText(value);
}

std::string decimalText(double value) {
  return shortestText(value);
}

// JSON has no NaN or infinity, so those print as null.
std::string jsonNumber(double value) {
  return std::isfinite(value) ? shortestText(value) : "null";
}

std::string jsonNumber(float value) {
  return std::isfinite(value) ? shortestText(value) : "null";
}

// No zero padding: 255 gives 0xff and 0 gives 0x0.
std::string hexText(std::uint32_t value) {
  char text[16];
  (void)std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));  // fits
  return text;
}

// Each line holds an 8-digit hex offset, 16 bytes in hex in two groups of 8, then the bytes as
// ASCII with anything outside 0x20 to 0x7E shown as '.'. A short last line gets three spaces for
// each missing byte so its ASCII column lines up.
std::string hexDump(std::string_view bytes) {
  constexpr std::size_t kLineBytes = 16;
  std::string out;
  for (std::size_t line = 0; line < bytes.size(); line += kLineBytes) {
    const std::string_view part = bytes.substr(line, kLineBytes);
    char offset[24];
    (void)std::snprintf(offset, sizeof offset, "%08zx ", line);  // fits
    out.append(offset);
    for (std::size_t i = 0; i < kLineBytes; ++i) {
      // An extra space before bytes 0 and 8 splits each line into two groups.
      if (i % 8 == 0) out.push_back(' ');
      if (i < part.size()) {
        appendEscaped(out, "%02x ", static_cast<unsigned char>(part[i]));
      } else {
        out.append("   ");
      }
    }
    out.append(" |");
    for (char c : part) out.push_back(c >= 0x20 && c < 0x7F ? c : '.');
    out.append("|\n");
  }
  return out;
}
