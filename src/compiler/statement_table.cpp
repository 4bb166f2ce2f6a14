#include "compiler/statement_table.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "compiler/statements.h"

namespace {

using chunkfile::RecordKind;
using enum StatementRole;

constexpr Statement property(std::string_view keyword, bool takesArgument,
                             void (*set)(Compilation&, std::string_view)) {
  return {keyword, Property, takesArgument, RecordKind::Data, set};
}

constexpr Statement kStatements[] = {
    {"chunk", ChunkFile, true},
    {"{", BlockStart, false},
    {"}", RecordEnd, false},
    {";", NoOp, false},
    {"picture", RecordStart, true, RecordKind::Picture},
    {"file", SourcePath, true},
    property("layertype", true, layerTypeStatement),
    property("opacity", true, opacityStatement),
    property("colorkey", true, colorKeyStatement),
    property("sysmem", false, sysMemStatement),
    property("mask", true, colorKeyStatement),  // the same field and flag as colorkey
    {"wave", RecordStart, true, RecordKind::Wave},
    property("volume", true, volumeStatement),
    property("balance", true, balanceStatement),
    property("loop", false, loopStatement),
    {"data", RecordStart, true, RecordKind::Data},
};

// The longest name that isNearMiss compares with: the longest keyword.
constexpr std::size_t kMaxNameSize =
    std::max_element(
        std::begin(kStatements), std::end(kStatements),
        [](const Statement& a, const Statement& b) { return a.keyword.size() < b.keyword.size(); })
        ->keyword.size();

constexpr unsigned char foldAscii(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// The bytes a text holds, as a set of bits: one for each ASCII letter
// (letter case aside), one for every other byte.
constexpr std::uint32_t byteSet(std::string_view text) {
  std::uint32_t set = 0;
  for (const char c : text) {
    const unsigned char folded = foldAscii(static_cast<unsigned char>(c));
    set |= folded >= 'a' && folded <= 'z' ? 1U << (folded - 'a') : 1U << 26;
  }
  return set;
}

// Whether a set has more than `allowed` (1 or 2) members.
constexpr bool moreThan(std::uint32_t set, std::size_t allowed) {
  set &= set - 1;  // less one member
  if (allowed == 2) set &= set - 1;
  return set != 0;
}

// Whether two texts of sizes within `allowed` (1 or 2) slips of each other
// are further apart by their bytes alone: every byte one holds and the
// other lacks takes a slip of its own. Far cheaper than the distance
// itself, and true for nearly every pair.
constexpr bool apartByTheirBytes(std::uint32_t a, std::uint32_t b, std::size_t allowed) {
  return moreThan(a & ~b, allowed) || moreThan(b & ~a, allowed);
}

// The slips allowed in a misspelling of a name of `size` bytes.
constexpr std::size_t slipsAllowed(std::size_t size) {
  return size <= 4 ? 1 : 2;
}

// The bytes of each keyword, in the table's order.
constexpr std::array<std::uint32_t, std::size(kStatements)> keywordSets() {
  std::array<std::uint32_t, std::size(kStatements)> sets{};
  for (std::size_t i = 0; i < sets.size(); ++i) sets[i] = byteSet(kStatements[i].keyword);
  return sets;
}
constexpr auto kKeywordSets = keywordSets();

// isNearMiss, with the bytes of both texts known.
bool isNearMissOf(std::string_view word, std::uint32_t wordSet, std::string_view lowerCase,
                  std::uint32_t lowerCaseSet);

}  // namespace

bool equalsFoldingAscii(std::string_view text, std::string_view lowerCase) {
  if (text.size() != lowerCase.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (foldAscii(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(lowerCase[i]))
      return false;
  }
  return true;
}

const Statement* findStatement(std::string_view token) {
  if (token.empty()) return nullptr;
  // Most tokens are no keyword: the first byte turns nearly all of them away.
  const unsigned char first = foldAscii(static_cast<unsigned char>(token[0]));
  for (const Statement& statement : kStatements) {
    if (static_cast<unsigned char>(statement.keyword[0]) == first &&
        equalsFoldingAscii(token, statement.keyword))
      return &statement;
  }
  return nullptr;
}

bool isNearMiss(std::string_view word, std::string_view lowerCase) {
  return isNearMissOf(word, byteSet(word), lowerCase, byteSet(lowerCase));
}

namespace {

bool isNearMissOf(std::string_view word, std::uint32_t wordSet, std::string_view lowerCase,
                  std::uint32_t lowerCaseSet) {
  const std::size_t allowed = slipsAllowed(lowerCase.size());
  const std::size_t n = lowerCase.size();
  const std::size_t m = word.size();
  if (n < 2 || n > kMaxNameSize || (m > n ? m - n : n - m) > allowed ||
      apartByTheirBytes(wordSet, lowerCaseSet, allowed))
    return false;
  // Edit distance with swaps of neighbours, row by row; three rows suffice.
  std::array<std::array<std::size_t, kMaxNameSize + 1>, 3> rows{};
  for (std::size_t j = 0; j <= n; ++j) rows[0][j] = j;
  for (std::size_t i = 1; i <= m; ++i) {
    auto& row = rows[i % 3];
    const auto& above = rows[(i - 1) % 3];
    const auto& twoAbove = rows[(i + 1) % 3];
    row[0] = i;
    const auto a = foldAscii(static_cast<unsigned char>(word[i - 1]));
    for (std::size_t j = 1; j <= n; ++j) {
      const auto b = static_cast<unsigned char>(lowerCase[j - 1]);
      row[j] = std::min({above[j] + 1, row[j - 1] + 1, above[j - 1] + (a == b ? 0 : 1)});
      if (i > 1 && j > 1 && a == static_cast<unsigned char>(lowerCase[j - 2]) &&
          foldAscii(static_cast<unsigned char>(word[i - 2])) == b)
        row[j] = std::min(row[j], twoAbove[j - 2] + 1);
    }
  }
  const std::size_t distance = rows[m % 3][n];
  return distance != 0 && distance <= allowed;
}

}  // namespace

const Statement* nearMissStatement(std::string_view word) {
  const std::uint32_t wordSet = byteSet(word);
  for (std::size_t i = 0; i < std::size(kStatements); ++i) {
    // The cheap tests first, here: most words are far from every keyword.
    const std::size_t n = kStatements[i].keyword.size();
    const std::size_t allowed = slipsAllowed(n);
    const std::size_t m = word.size();
    if ((m > n ? m - n : n - m) > allowed || apartByTheirBytes(wordSet, kKeywordSets[i], allowed))
      continue;
    if (isNearMissOf(word, wordSet, kStatements[i].keyword, kKeywordSets[i]))
      return &kStatements[i];
  }
  return nullptr;
}
