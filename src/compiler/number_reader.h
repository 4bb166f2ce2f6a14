// Readers for the numbers that property statements take. Each skips leading
// white space (0x09-0x0D, space), reads the longest number at the start of
// the text and ignores what follows ("0.5xyz" reads 0.5). They return false,
// leaving `value` alone, when the text starts with no number at all.
// Given NumberNotes, they also say what they passed over, for warnings.
#pragma once

#include <cstdint>
#include <string_view>

struct NumberNotes {
  std::string_view number;  // the text that made the number: sign, digits, exponent
  bool textAfter = false;   // more than white space followed it, and was ignored
  // A decimal beyond its type (infinity or zero was stored), or hexadecimal
  // digits beyond 32 bits (only the lowest 32 bits were kept).
  bool outOfRange = false;
};

// [+-] digits [. digits] [(e|E) [+-] digits], at least one mantissa digit;
// an exponent marker without digits is not part of the number. The result
// is the decimal text correctly rounded to the type (huge values give
// infinity, tiny ones zero).
bool readDecimal(std::string_view text, float& value);
bool readDecimal(std::string_view text, double& value);
bool readDecimal(std::string_view text, float& value, NumberNotes& notes);
bool readDecimal(std::string_view text, double& value, NumberNotes& notes);

// [+-] [0x|0X] hex digits, reduced modulo 2^32; a minus sign negates in two's
// complement. "0x" without a hex digit after it reads 0.
bool readHex32(std::string_view text, std::uint32_t& value);
bool readHex32(std::string_view text, std::uint32_t& value, NumberNotes& notes);
