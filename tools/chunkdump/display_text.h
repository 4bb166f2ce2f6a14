// Showing texts and numbers from an untrusted chunk file: ids and paths are
// raw bytes that may hold control bytes or broken UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The text as a terminal may show it: printable ASCII and well-formed UTF-8
// (other than C1 controls) as they are, every other byte as \xNN.
std::string terminalText(std::string_view bytes);

// Columns the text takes: one per character of terminalText's output.
std::size_t displayWidth(std::string_view text);

// A quoted JSON string. Well-formed UTF-8 passes as it is; each byte that is
// not part of it becomes \ufffd, the replacement character. Such a text is
// lossy: show hexString(bytes) beside it.
std::string jsonString(std::string_view bytes);

// Whether the bytes are well-formed UTF-8 as a whole.
bool isWellFormedUtf8(std::string_view bytes);

// Every byte as two lower-case hex digits: "ff41".
std::string hexString(std::string_view bytes);

// The shortest decimal text that reads back as the same value ("0.5", "1").
std::string decimalText(float value);
std::string decimalText(double value);
// The same as a JSON number; null for infinities and NaN, which JSON lacks.
std::string jsonNumber(double value);
std::string jsonNumber(float value);

// "0x2c"
std::string hexText(std::uint32_t value);

// Lines of 16 bytes: the offset, the bytes in hex and as printable ASCII
// ('.' for any other byte), as in
// "00000000  4c 56 4c 31 08 00 04 00  00 01 02 03 04 05 06 07  |LVL1............|".
std::string hexDump(std::string_view bytes);
