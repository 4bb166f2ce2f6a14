/*
 * Tests the number readers that script arguments go through: readDecimal for double and float, and
 * readHex32. Each parameterised case feeds one string to a reader whose target was preset, then
 * checks the returned flag and, bit for bit, either the value written or the preset left in place.
 * The decimal cases cover signs, a point with digits on either side, exponents with no digits
 * after them, leading whitespace, trailing junk, overflow to infinity and underflow to zero. A
 * seeded random test compares both precisions against std::from_chars.
 */
#include "compiler/number_reader.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace {

// A case whose asDouble is kKeep expects readDecimal to return false and leave the preset in the
// target.
constexpr double kKeep = -12345.0;  // stands for "the field keeps its value"
constexpr double kInf = std::numeric_limits<double>::infinity();

struct DecimalCase {
  const char* text;
  double asDouble;  // kKeep when nothing is read
  float asFloat;
};

// Lets gtest print a failing case as its quoted text instead of raw struct bytes.
std::ostream& operator<<(std::ostream& os, const DecimalCase& c) {
  return os << '"' << c.text << '"';
}

class Decimal : public ::testing::TestWithParam<DecimalCase> {};

template <typename T>
bool sameBits(T a, T b) {
  // The bits are the point: -0 differs from 0, and NaNs compare unequal.
  // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison,cert-exp42-c,cert-flp37-c)
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_P(Decimal, ReadsBothPrecisions) {
  const DecimalCase& c = GetParam();
  // Both targets start at kKeep, so a read that writes nothing shows up as the preset surviving.
  double d = kKeep;
  float f = static_cast<float>(kKeep);
  EXPECT_EQ(readDecimal(c.text, d), c.asDouble != kKeep) << c.text;
  EXPECT_EQ(readDecimal(c.text, f), c.asDouble != kKeep) << c.text;
  EXPECT_TRUE(sameBits(d, c.asDouble)) << c.text << ": " << d;
  EXPECT_TRUE(sameBits(f, c.asDouble == kKeep ? static_cast<float>(kKeep) : c.asFloat))
      << c.text << ": " << f;
}

// Tests are named by index, because texts such as "" or " \t\n" cannot be test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, Decimal,
    ::testing::Values(
        DecimalCase{"0.5", 0.5, 0.5F}, DecimalCase{"+2", 2.0, 2.0F},
        DecimalCase{"-2.25", -2.25, -2.25F}, DecimalCase{"-0", -0.0, -0.0F},
        DecimalCase{".5", 0.5, 0.5F}, DecimalCase{"5.", 5.0, 5.0F}, DecimalCase{".", kKeep, 0},
        DecimalCase{"+", kKeep, 0}, DecimalCase{"-.", kKeep, 0}, DecimalCase{"", kKeep, 0},
        DecimalCase{"abc", kKeep, 0}, DecimalCase{"e5", kKeep, 0}, DecimalCase{"1e5", 1e5, 1e5F},
        DecimalCase{"1E-2", 1e-2, 1e-2F}, DecimalCase{"1e", 1.0, 1.0F},
        DecimalCase{"1e+", 1.0, 1.0F}, DecimalCase{"1e+x", 1.0, 1.0F},
        DecimalCase{"2.5e-1x", 0.25, 0.25F}, DecimalCase{"0.5xyz", 0.5, 0.5F},
        DecimalCase{" \t\n\v\f\r0.75", 0.75, 0.75F}, DecimalCase{"0.1", 0.1, 0.1F},
        DecimalCase{"inf", kKeep, 0}, DecimalCase{"nan", kKeep, 0},
        DecimalCase{"0x1p3", 0.0, 0.0F},  // the 0 before x is the number
        DecimalCase{"1e400", kInf, std::numeric_limits<float>::infinity()},
        DecimalCase{"-1e39", -1e39, -std::numeric_limits<float>::infinity()},
        DecimalCase{"1e-400", 0.0, 0.0F}, DecimalCase{"-1e-50", -1e-50, -0.0F},
        DecimalCase{"1e-40", 1e-40, 1e-40F},  // a subnormal single
        DecimalCase{"0.000000000000000000000000000000000000000000000000001e360", kInf,
                    std::numeric_limits<float>::infinity()},
        DecimalCase{"1e99999999999999999999", kInf, std::numeric_limits<float>::infinity()},
        DecimalCase{"0e99999999999999999999", 0.0, 0.0F},
        // Just above the midpoint of 1 and the next single: rounded straight
        // to single it goes up; through double it would be the midpoint
        // itself and round to even, 1.0.
        DecimalCase{"1.00000005960464477539062500000001", 1.0000000596046448, 1.00000012F}),
    [](const auto& info) { return std::to_string(info.index); });

// Short numbers take a quicker road than long ones; both must give the
// correctly rounded value, which from_chars gives. The digit counts and
// mantissas straddle the limits of that road: 2^24 and 10^10 for a single,
// 2^53 and 10^22 for a double.
TEST(DecimalRounding, ShortAndLongNumbersRoundAlike) {
  // Fixed seed and a 64-bit linear congruential step, so every run checks the same 20000 strings.
  std::uint64_t seed = 0x9E3779B97F4A7C15U;
  for (int n = 0; n < 20000; ++n) {
    seed = seed * 6364136223846793005U + 1442695040888963407U;
    // The top five bits give 0 to 31; taken mod 18 and plus 1 this is 1 to 18, e.g. 20 gives 3
    // digits.
    const unsigned digits = 1 + static_cast<unsigned>(seed >> 59) % 18;  // 1 to 18
    std::uint64_t mantissa = (seed >> 8) % 1000000000000000000U;
    // Dropping one digit for each of the 18 - digits places leaves at most `digits` digits: for 3,
    // a value below 1000.
    for (unsigned d = digits; d < 18; ++d) mantissa /= 10;
    std::string text = std::to_string(mantissa);
    // Point counts digits from the right, from 0 to size + 12. For "123": 1 gives "12.3", 0 gives
    // "123.", and 5 gives "00123" and then "0.00123".
    const std::size_t point = static_cast<std::size_t>(seed >> 3) % (text.size() + 13);
    if (point <= text.size()) {
      text.insert(text.size() - point, ".");
    } else {
      text.insert(0, point - text.size(), '0');
      text.insert(0, "0.");
    }
    float f = 0;
    double d = 0;
    float expectedF = 0;
    double expectedD = 0;
    // The text has no sign and no exponent, so both reads must succeed.
    ASSERT_TRUE(readDecimal(text, f) && readDecimal(text, d)) << text;
    // from_chars gives the correctly rounded value, which is the reference for both precisions.
    std::from_chars(text.data(), text.data() + text.size(), expectedF);
    std::from_chars(text.data(), text.data() + text.size(), expectedD);
    ASSERT_TRUE(sameBits(f, expectedF)) << text << ": " << f << " != " << expectedF;
    ASSERT_TRUE(sameBits(d, expectedD)) << text << ": " << d << " != " << expectedD;
  }
}

struct HexCase {
  const char* text;
  std::int64_t value;  // -1 when nothing is read
};

std::ostream& operator<<(std::ostream& os, const HexCase& c) {
  return os << '"' << c.text << '"';
}

class Hex : public ::testing::TestWithParam<HexCase> {};

TEST_P(Hex, Reads) {
  // Preset so that a failed read shows as the value left unchanged.
  std::uint32_t v = 0xDEADBEEF;
  const bool read = readHex32(GetParam().text, v);
  EXPECT_EQ(read, GetParam().value >= 0) << GetParam().text;
  EXPECT_EQ(v, read ? static_cast<std::uint32_t>(GetParam().value) : 0xDEADBEEFU)
      << GetParam().text;
}

// "0x" and "-0x" read 0, because their leading 0 is a digit. Overlong inputs keep their low 32
// bits: "123456789" gives 0x23456789.
INSTANTIATE_TEST_SUITE_P(
    Cases, Hex,
    ::testing::Values(HexCase{"ff00ff", 0xff00ff}, HexCase{"00ff00", 0x00ff00},
                      HexCase{"0xff", 0xff}, HexCase{"0XFF", 0xff}, HexCase{"abc", 0xabc},
                      HexCase{"-1", 0xffffffff}, HexCase{"-0x10", 0xfffffff0}, HexCase{"+7", 7},
                      HexCase{"0x", 0}, HexCase{"-0x", 0}, HexCase{"0xg", 0},
                      HexCase{"123456789", 0x23456789}, HexCase{"fffffffff", 0xffffffff},
                      HexCase{"100000000", 0}, HexCase{" \t\n12", 0x12}, HexCase{"12xyz", 0x12},
                      HexCase{"xyz", -1}, HexCase{"", -1}, HexCase{"-", -1}, HexCase{"x12", -1},
                      HexCase{"- 1", -1}),
    [](const auto& info) { return std::to_string(info.index); });

}  // namespace
