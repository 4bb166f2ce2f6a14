#include "script/script_reader.h"

#include <array>
#include <cstring>

#include "platform/file.h"

namespace {

enum CharClass : unsigned char { End, Blank, Quote, Slash, Punctuation, Ordinary };

constexpr std::array<CharClass, 256> makeClassTable() {
  std::array<CharClass, 256> table{};
  for (auto& c : table) c = Ordinary;
  table[0x00] = End;
  table['\t'] = Blank;  // VT and FF are ordinary bytes
  table['\n'] = Blank;
  table['\r'] = Blank;
  table[' '] = Blank;
  table['"'] = Quote;
  table['/'] = Slash;
  table[';'] = Punctuation;
  table['{'] = Punctuation;
  table['}'] = Punctuation;
  return table;
}

constexpr std::array<CharClass, 256> kClass = makeClassTable();

inline CharClass classOf(unsigned char c) {
  return kClass[c];
}

// The number of bytes before the first of `stops` or the end of the text.
// Comments are skipped with the C library's search, which tests many bytes
// per step where a loop here would test one.
inline std::size_t skipUntil(const unsigned char* p, const char* stops) {
  return std::strcspn(reinterpret_cast<const char*>(p), stops);
}

}  // namespace

ScriptReader::ScriptReader(const char* path) {
  std::size_t size = 0;  // the text ends at its first NUL, whatever the size
  std::unique_ptr<char[]> text;
  if (!platform::readWholeFile(path, text, size, loadError_)) return;
  text_ = std::move(text);
  cur_ = reinterpret_cast<const unsigned char*>(text_.get());
}

ScriptReader ScriptReader::fromText(std::string_view text) {
  std::unique_ptr<char[]> copy(new char[text.size() + 1]);
  if (!text.empty()) std::memcpy(copy.get(), text.data(), text.size());
  copy[text.size()] = '\0';
  ScriptReader reader;
  reader.text_ = std::move(copy);
  reader.cur_ = reinterpret_cast<const unsigned char*>(reader.text_.get());
  return reader;
}

ScriptReader ScriptReader::fromStart() const {
  ScriptReader reader;
  reader.text_ = text_;
  reader.cur_ = reinterpret_cast<const unsigned char*>(text_.get());
  return reader;
}

void ScriptReader::append(unsigned char c) {
  if (len_ == kMaxTokenSize) {
    cut_ = true;
    return;
  }
  token_[len_++] = static_cast<char>(c);
}

const char* ScriptReader::finishToken() {
  token_[len_] = '\0';
  return token_;
}

// One pass over the byte classes, kept in one place so that every lexical
// rule reads next to the others.
// NOLINTNEXTLINE(readability-function-cognitive-complexity): a state machine
const char* ScriptReader::nextToken() {
  if (!text_) return nullptr;
  const unsigned char* p = cur_;
  len_ = 0;
  cut_ = false;
  tokenStart_ = nullptr;
  bool inQuote = false;
  for (;;) {
    const unsigned char ch = *p++;
    switch (classOf(ch)) {
      case Ordinary:
        if (tokenStart_ == nullptr) tokenStart_ = p - 1;
        --p;
        while (classOf(*p) == Ordinary) append(*p++);
        break;
      case End:
        // Whatever was gathered is dropped. Stay on the end byte so that any
        // later call ends here too.
        cur_ = p - 1;
        tokenStart_ = nullptr;
        return nullptr;
      case Blank:
        if (inQuote) {
          append(ch);
        } else if (len_ != 0) {
          cur_ = p;
          return finishToken();
        } else {
          while (classOf(*p) == Blank) ++p;  // indentation, line breaks
        }
        break;
      case Quote:
        if (tokenStart_ == nullptr) tokenStart_ = p - 1;
        inQuote = !inQuote;
        if (!inQuote) {
          cur_ = p;
          return finishToken();  // possibly empty
        }
        break;
      case Slash:
        if (*p == '*') {
          // Block comment: ends at the first '/' right after a '*', and the
          // opening '*' counts, so "/*/" is a whole comment.
          const unsigned char* q = p + 1;
          for (;;) {
            q += skipUntil(q, "/");
            if (*q == '\0') {
              cur_ = q;
              tokenStart_ = nullptr;
              return nullptr;
            }
            if (q[-1] == '*') break;
            ++q;
          }
          p = q + 1;
          break;
        }
        if (*p == '/') {
          // Line comment: ends after the first CR or LF, which it consumes.
          const unsigned char* q = p + 1;
          q += skipUntil(q, "\n\r");
          if (*q == '\0') {
            cur_ = q;
            tokenStart_ = nullptr;
            return nullptr;
          }
          p = q + 1;
          break;
        }
        [[fallthrough]];  // a lone slash is punctuation
      case Punctuation:
        if (len_ == 0) {
          tokenStart_ = p - 1;
          token_[0] = static_cast<char>(ch);
          len_ = 1;
        }
        // Glued to a word, the punctuation byte ends the word and is lost.
        cur_ = p;
        return finishToken();
    }
  }
}

std::size_t ScriptReader::tokenOffset() const {
  if (tokenStart_ == nullptr) return 0;
  return static_cast<std::size_t>(tokenStart_ -
                                  reinterpret_cast<const unsigned char*>(text_.get()));
}

SourcePosition ScriptReader::tokenPosition() const {
  const unsigned char* at = tokenStart_;
  const auto* begin = reinterpret_cast<const unsigned char*>(text_.get());
  if (at == nullptr || begin == nullptr) return {};
  if (countedTo_ == nullptr || at < countedTo_) {
    countedTo_ = begin;
    lineStart_ = begin;
    line_ = 1;
  }
  // LF, CR LF and a lone CR each end one line.
  for (const unsigned char* p = countedTo_; p < at; ++p) {
    if (*p == '\n' || (*p == '\r' && p[1] != '\n')) {
      ++line_;
      lineStart_ = p + 1;
    }
  }
  countedTo_ = at;
  return {line_, static_cast<std::size_t>(at - lineStart_) + 1};
}
