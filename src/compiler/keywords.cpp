#include "compiler/keywords.h"

namespace {

constexpr unsigned char foldAscii(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

Keyword matchIf(std::string_view token, Keyword candidate) {
  return equalsFoldingAscii(token, kKeywordNames[static_cast<std::size_t>(candidate)])
             ? candidate
             : Keyword::None;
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

// The length and the first letter pick the one candidate; one comparison
// then decides.
Keyword lookupKeyword(std::string_view token) {
  if (token.empty()) return Keyword::None;
  const unsigned char first = foldAscii(static_cast<unsigned char>(token[0]));
  switch (token.size()) {
    case 1:
      switch (first) {
        case '{': return Keyword::OpenBrace;
        case '}': return Keyword::CloseBrace;
        case ';': return Keyword::Semicolon;
        default: return Keyword::None;
      }
    case 4:
      switch (first) {
        case 'f': return matchIf(token, Keyword::File);
        case 'm': return matchIf(token, Keyword::Mask);
        case 'w': return matchIf(token, Keyword::Wave);
        case 'l': return matchIf(token, Keyword::Loop);
        case 'd': return matchIf(token, Keyword::Data);
        default: return Keyword::None;
      }
    case 5: return first == 'c' ? matchIf(token, Keyword::Chunk) : Keyword::None;
    case 6:
      switch (first) {
        case 's': return matchIf(token, Keyword::SysMem);
        case 'v': return matchIf(token, Keyword::Volume);
        default: return Keyword::None;
      }
    case 7:
      switch (first) {
        case 'p': return matchIf(token, Keyword::Picture);
        case 'o': return matchIf(token, Keyword::Opacity);
        case 'b': return matchIf(token, Keyword::Balance);
        default: return Keyword::None;
      }
    case 8: return first == 'c' ? matchIf(token, Keyword::ColorKey) : Keyword::None;
    case 9: return first == 'l' ? matchIf(token, Keyword::LayerType) : Keyword::None;
    default: return Keyword::None;
  }
}
