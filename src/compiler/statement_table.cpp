#include "compiler/statement_table.h"

#include <algorithm>
#include <array>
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
  const std::size_t allowed = lowerCase.size() <= 4 ? 1 : 2;
  const std::size_t n = lowerCase.size();
  const std::size_t m = word.size();
  if (n < 2 || n > kMaxNameSize || (m > n ? m - n : n - m) > allowed) return false;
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

const Statement* nearMissStatement(std::string_view word) {
  for (const Statement& statement : kStatements) {
    if (isNearMiss(word, statement.keyword)) return &statement;
  }
  return nullptr;
}
