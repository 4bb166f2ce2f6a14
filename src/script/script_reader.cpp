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

// Most runs of ordinary bytes are short: copying a fixed 16 bytes takes two
// moves where a copy of any length would loop or call.
constexpr std::size_t kShortRun = 16;

}  // namespace

ScriptReader::ScriptReader(const char* path) {
  std::size_t size = 0;
  if (!platform::readWholeFile(path, text_, size, loadError_)) {
    text_.reset();
    return;
  }
  cur_ = reinterpret_cast<const unsigned char*>(text_.get());
  end_ = cur_ + size;
}

ScriptReader ScriptReader::fromText(std::string_view text) {
  ScriptReader reader;
  reader.text_.reset(new char[text.size() + 1]);
  if (!text.empty()) std::memcpy(reader.text_.get(), text.data(), text.size());
  reader.text_[text.size()] = '\0';
  reader.cur_ = reinterpret_cast<const unsigned char*>(reader.text_.get());
  reader.end_ = reader.cur_ + text.size();
  return reader;
}

namespace {

// The first byte after the run of ordinary bytes that starts at `p`.
inline const unsigned char* ordinaryRunEnd(const unsigned char* p) {
  while (classOf(*p) == Ordinary) ++p;
  return p;
}

// Copies `count` bytes to `out`, where both sides have room for kShortRun
// bytes when `shortCopy` is set. The extra bytes copied lie behind the
// token's NUL or are overwritten later.
inline void copyRun(char* out, const unsigned char* bytes, std::size_t count, bool shortCopy) {
  if (shortCopy) {
    std::memcpy(out, bytes, kShortRun);
  } else {
    std::memcpy(out, bytes, count);
  }
}

}  // namespace

void ScriptReader::append(const unsigned char* bytes, std::size_t count) {
  const std::size_t room = kMaxTokenSize - len_;
  if (count > room) {
    count = room;
    cut_ = true;
  }
  const bool shortCopy = count <= kShortRun && room >= kShortRun && bytes + kShortRun <= end_ + 1;
  copyRun(token_ + len_, bytes, count, shortCopy);
  len_ += count;
}

const char* ScriptReader::finishToken() {
  token_[len_] = '\0';
  return token_;
}

const char* ScriptReader::nextToken() {
  if (!text_) return nullptr;
  const unsigned char* p = cur_;
  // Most tokens are a plain word between blanks, or a punctuation byte
  // after a blank: take those straight, and leave quotes, comments, long
  // words and the end of the text to the full scan.
  while (classOf(*p) == Blank) ++p;
  if (classOf(*p) == Ordinary) {
    const unsigned char* after = ordinaryRunEnd(p + 1);
    const auto count = static_cast<std::size_t>(after - p);
    if (classOf(*after) == Blank && count <= kMaxTokenSize) {
      copyRun(token_, p, count, count <= kShortRun && p + kShortRun <= end_ + 1);
      token_[count] = '\0';
      len_ = count;
      cut_ = false;
      tokenStart_ = p;
      cur_ = after + 1;
      return token_;
    }
  } else if (classOf(*p) == Punctuation) {
    token_[0] = static_cast<char>(*p);
    token_[1] = '\0';
    len_ = 1;
    cut_ = false;
    tokenStart_ = p;
    cur_ = p + 1;
    return token_;
  }
  return scanToken(p);
}

// One pass over the byte classes, kept in one place so that every lexical
// rule reads next to the others.
// NOLINTNEXTLINE(readability-function-cognitive-complexity): a state machine
const char* ScriptReader::scanToken(const unsigned char* p) {
  len_ = 0;
  cut_ = false;
  tokenStart_ = nullptr;
  bool inQuote = false;
  for (;;) {
    const unsigned char ch = *p++;
    switch (classOf(ch)) {
      case Ordinary: {
        if (tokenStart_ == nullptr) tokenStart_ = p - 1;
        const unsigned char* after = ordinaryRunEnd(p);
        append(p - 1, static_cast<std::size_t>(after - (p - 1)));
        p = after;
        break;
      }
      case End:
        // Whatever was gathered is dropped. Stay on the end byte so that any
        // later call ends here too.
        cur_ = p - 1;
        tokenStart_ = nullptr;
        return nullptr;
      case Blank:
        if (inQuote) {
          append(&ch, 1);
        } else if (len_ != 0) {
          cur_ = p;
          return finishToken();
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
