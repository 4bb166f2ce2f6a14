#include "compiler/keywords.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr unsigned char foldAscii(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

constexpr std::size_t kLongestKeyword = 9;  // layertype; at most 16 for matchesLetters

// The one keyword that a token's length and first byte can spell, else None.
// No two keywords share both, so one comparison then decides; a table read
// costs less than a chain of comparisons or a jump table on every token.
using CandidateTable = std::array<std::array<Keyword, 256>, kLongestKeyword + 1>;

constexpr CandidateTable makeCandidateTable() {
  CandidateTable table{};
  for (std::size_t i = 1; i < std::size(kKeywordNames); ++i) {
    const std::string_view name = kKeywordNames[i];
    const auto first = static_cast<unsigned char>(name[0]);
    for (const unsigned char spelling : {first, static_cast<unsigned char>(first ^ 0x20)}) {
      if (foldAscii(spelling) != first) continue;  // only a letter has a second spelling
      table[name.size()][spelling] = static_cast<Keyword>(i);
    }
  }
  return table;
}

constexpr CandidateTable kCandidates = makeCandidateTable();

constexpr bool candidatesAreUnique() {
  for (std::size_t i = 1; i < std::size(kKeywordNames); ++i) {
    const std::string_view name = kKeywordNames[i];
    if (name.size() > kLongestKeyword) return false;
    // The line above bounds the index; cppcheck takes it for a redundant test.
    // cppcheck-suppress containerOutOfBounds
    if (kCandidates[name.size()][static_cast<unsigned char>(name[0])] != static_cast<Keyword>(i))
      return false;
  }
  return true;
}
static_assert(candidatesAreUnique(), "two keywords share their length and first letter");

// Keywords longer than one byte are lower-case letters only, so a token byte
// matches one exactly when it equals it with bit 5 set: that folds A-Z and
// nothing else onto a letter.
constexpr bool longKeywordsAreLetters() {
  for (std::size_t i = 1; i < std::size(kKeywordNames); ++i) {
    const std::string_view name = kKeywordNames[i];
    if (name.size() == 1) continue;
    for (const char c : name) {
      if (c < 'a' || c > 'z') return false;
    }
  }
  return true;
}
static_assert(longKeywordsAreLetters());

// Whether `token` spells `letters` (lower-case letters, as many bytes as
// the token, 2 to 16) in any letter case. Two loads of W bytes, the second
// ending at the last byte, cover the text whatever its length; both sides
// are loaded alike, so the comparison holds in any byte order.
template <typename Word>
bool matchesWords(const char* token, const char* letters, std::size_t size) {
  Word t0;
  Word t1;
  Word k0;
  Word k1;
  std::memcpy(&t0, token, sizeof(Word));
  std::memcpy(&t1, token + size - sizeof(Word), sizeof(Word));
  std::memcpy(&k0, letters, sizeof(Word));
  std::memcpy(&k1, letters + size - sizeof(Word), sizeof(Word));
  const auto fold = static_cast<Word>(0x2020202020202020U);
  return ((t0 | fold) == k0) & ((t1 | fold) == k1);
}

bool matchesLetters(std::string_view token, std::string_view letters) {
  const std::size_t size = letters.size();
  if (size >= 8) return matchesWords<std::uint64_t>(token.data(), letters.data(), size);
  if (size >= 4) return matchesWords<std::uint32_t>(token.data(), letters.data(), size);
  return matchesWords<std::uint16_t>(token.data(), letters.data(), size);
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

Keyword lookupKeyword(std::string_view token) {
  if (token.empty() || token.size() > kLongestKeyword) return Keyword::None;
  const Keyword candidate = kCandidates[token.size()][static_cast<unsigned char>(token[0])];
  if (candidate == Keyword::None || token.size() == 1) return candidate;
  // Same length as the candidate, and more than one byte.
  const std::string_view name = kKeywordNames[static_cast<std::size_t>(candidate)];
  return matchesLetters(token, name) ? candidate : Keyword::None;
}
