#include "compiler/number_reader.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <system_error>

namespace {

bool isSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char at(std::string_view text, std::size_t i) {
  return i < text.size() ? text[i] : '\0';
}

// Whether anything but white space follows the number that ends at `end`.
bool textAfter(std::string_view text, std::size_t end) {
  for (std::size_t i = end; i < text.size(); ++i) {
    if (!isSpace(text[i])) return true;
  }
  return false;
}

// The parts of a decimal number found at the start of a text.
struct DecimalText {
  bool negative = false;
  std::string_view number;  // the whole number, sign included
  std::string_view body;    // mantissa and exponent, without the sign
  // Power of ten of the first significant digit; only its sign is used, to
  // tell overflow from underflow.
  long long magnitude = 0;
};

// An exponent (e or E, an optional sign, digits) at `i`: returns its value,
// held below a billion in size, and moves `i` past it. Without digits there
// is no exponent: returns 0 and leaves `i`.
long long scanExponent(std::string_view text, std::size_t& i) {
  if (at(text, i) != 'e' && at(text, i) != 'E') return 0;
  std::size_t j = i + 1;
  bool negativeExponent = false;
  if (at(text, j) == '+' || at(text, j) == '-') {
    negativeExponent = at(text, j) == '-';
    ++j;
  }
  if (!isDigit(at(text, j))) return 0;
  long long exponent = 0;
  while (isDigit(at(text, j))) {
    if (exponent < 1'000'000'000) exponent = exponent * 10 + (at(text, j) - '0');
    ++j;
  }
  i = j;
  return negativeExponent ? -exponent : exponent;
}

bool scanDecimal(std::string_view text, DecimalText& out) {
  std::size_t i = 0;
  while (isSpace(at(text, i))) ++i;
  const std::size_t numberStart = i;
  if (at(text, i) == '+' || at(text, i) == '-') {
    out.negative = at(text, i) == '-';
    ++i;
  }
  const std::size_t start = i;
  long long firstSignificant = std::numeric_limits<long long>::min();
  std::size_t intDigits = 0;
  while (isDigit(at(text, i))) {
    if (at(text, i) != '0' && firstSignificant == std::numeric_limits<long long>::min())
      firstSignificant = static_cast<long long>(intDigits);
    ++intDigits;
    ++i;
  }
  std::size_t fracDigits = 0;
  if (at(text, i) == '.') {
    ++i;
    while (isDigit(at(text, i))) {
      if (at(text, i) != '0' && firstSignificant == std::numeric_limits<long long>::min())
        firstSignificant = static_cast<long long>(intDigits) + static_cast<long long>(fracDigits);
      ++fracDigits;
      ++i;
    }
  }
  if (intDigits + fracDigits == 0) return false;
  std::size_t end = i;
  const long long exponent = scanExponent(text, end);
  out.number = text.substr(numberStart, end - numberStart);
  out.body = text.substr(start, end - start);
  if (firstSignificant != std::numeric_limits<long long>::min())
    out.magnitude = static_cast<long long>(intDigits) - firstSignificant - 1 + exponent;
  return true;
}

template <typename T>
bool readDecimalAs(std::string_view text, T& value, NumberNotes& notes) {
  DecimalText number;
  if (!scanDecimal(text, number)) return false;
  notes.number = number.number;
  notes.textAfter = textAfter(
      text, static_cast<std::size_t>(number.number.data() - text.data()) + number.number.size());
  T result{};
  const char* first = number.body.data();
  const char* last = first + number.body.size();
  auto [ptr, ec] = std::from_chars(first, last, result, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    result = number.magnitude >= 0 ? std::numeric_limits<T>::infinity() : T(0);
    notes.outOfRange = true;
  } else if (ec != std::errc() || ptr != last) {
    return false;  // cannot happen for a text that scanDecimal accepted
  }
  value = number.negative ? -result : result;
  return true;
}

}  // namespace

bool readDecimal(std::string_view text, float& value, NumberNotes& notes) {
  return readDecimalAs(text, value, notes);
}
bool readDecimal(std::string_view text, double& value, NumberNotes& notes) {
  return readDecimalAs(text, value, notes);
}
bool readDecimal(std::string_view text, float& value) {
  NumberNotes notes;
  return readDecimal(text, value, notes);
}
bool readDecimal(std::string_view text, double& value) {
  NumberNotes notes;
  return readDecimal(text, value, notes);
}

bool readHex32(std::string_view text, std::uint32_t& value) {
  NumberNotes notes;
  return readHex32(text, value, notes);
}

bool readHex32(std::string_view text, std::uint32_t& value, NumberNotes& notes) {
  std::size_t i = 0;
  while (isSpace(at(text, i))) ++i;
  const std::size_t numberStart = i;
  bool negative = false;
  if (at(text, i) == '+' || at(text, i) == '-') {
    negative = at(text, i) == '-';
    ++i;
  }
  if (at(text, i) == '0' && (at(text, i + 1) == 'x' || at(text, i + 1) == 'X')) {
    if (hexValue(at(text, i + 2)) < 0) {
      value = 0;  // the '0' of "0x" is the number
      notes.number = text.substr(numberStart, i + 1 - numberStart);
      notes.textAfter = true;  // the 'x' at least
      return true;
    }
    i += 2;
  }
  if (hexValue(at(text, i)) < 0) return false;
  const std::size_t digits = i;
  std::uint32_t result = 0;
  for (int digit; (digit = hexValue(at(text, i))) >= 0; ++i)
    result = (result << 4) | static_cast<std::uint32_t>(digit);  // wraps modulo 2^32
  value = negative ? 0U - result : result;
  notes.number = text.substr(numberStart, i - numberStart);
  notes.textAfter = textAfter(text, i);
  notes.outOfRange = i - digits > 8 && text.substr(digits, i - digits - 8).find_first_not_of('0') !=
                                           std::string_view::npos;
  return true;
}
