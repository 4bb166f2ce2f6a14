#include "script/script_reader.h"

#include <algorithm>
#include <array>
#include <cstring>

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

ScriptReader::ScriptReader(std::unique_ptr<char[]> text, std::size_t size)
    : text_(std::move(text)) {
  start(size);
}

ScriptReader ScriptReader::fromText(std::string_view text) {
  std::unique_ptr<char[]> copy(new char[text.size() + 1]);
  if (!text.empty()) std::memcpy(copy.get(), text.data(), text.size());
  copy[text.size()] = '\0';
  return ScriptReader(std::move(copy), text.size());
}

ScriptReader ScriptReader::fromStart() const {
  ScriptReader reader;
  reader.text_ = text_;
  if (text_)
    reader.start(
        static_cast<std::size_t>(scriptEnd_ - reinterpret_cast<const unsigned char*>(text_.get())));
  return reader;
}

ScriptReader ScriptReader::fromOffset(std::size_t offset) const {
  ScriptReader reader = fromStart();
  if (reader.text_) reader.cur_ += std::min(offset, static_cast<std::size_t>(scriptEnd_ - begin_));
  return reader;
}

void ScriptReader::start(std::size_t size) {
  begin_ = reinterpret_cast<const unsigned char*>(text_.get());
  scriptEnd_ = begin_ + size;
  // Editors that save UTF-8 may put a byte order mark first; it is no text.
  if (size >= 3 && begin_[0] == 0xEF && begin_[1] == 0xBB && begin_[2] == 0xBF) begin_ += 3;
  utf16Mark_ = size >= 2 && ((begin_[0] == 0xFF && begin_[1] == 0xFE) ||
                             (begin_[0] == 0xFE && begin_[1] == 0xFF));
  cur_ = begin_;
}

void ScriptReader::append(unsigned char c) {
  if (len_ == kMaxTokenSize) {
    notes_ |= kCut;
    return;
  }
  token_[len_++] = static_cast<char>(c);
}

const char* ScriptReader::finishToken() {
  token_[len_] = '\0';
  return token_;
}

const char* ScriptReader::stop(const unsigned char* at, const unsigned char* openQuote,
                               const unsigned char* openComment) {
  // Later calls stop here again, with nothing gathered: the first stop's
  // notes are the ones that count.
  if (!ended_) {
    ended_ = true;
    const auto offset = [this](const unsigned char* p) {
      return p == nullptr ? kNoOffset : static_cast<std::size_t>(p - begin_);
    };
    end_.droppedToken = offset(tokenStart_);
    end_.openQuote = offset(openQuote);
    end_.openComment = offset(openComment);
    end_.nulByte = at < scriptEnd_ ? offset(at) : kNoOffset;
    droppedSize_ = tokenStart_ == nullptr ? 0 : len_;
  }
  // Whatever was gathered is dropped. Stay on the end byte so that any
  // later call ends here too.
  cur_ = at;
  tokenStart_ = nullptr;
  return nullptr;
}

// One pass over the byte classes, kept in one place so that every lexical
// rule reads next to the others.
// NOLINTNEXTLINE(readability-function-cognitive-complexity): a state machine
const char* ScriptReader::nextToken() {
  if (!text_) return nullptr;
  const unsigned char* p = cur_;
  len_ = 0;
  notes_ /= kNext;  // what the token before left for this one
  tokenStart_ = nullptr;
  const unsigned char* openQuote = nullptr;  // inside quotes: where they opened
  for (;;) {
    const unsigned char ch = *p++;
    switch (classOf(ch)) {
      case Ordinary:
        if (tokenStart_ == nullptr) tokenStart_ = p - 1;
        --p;
        while (classOf(*p) == Ordinary) append(*p++);
        break;
      case End: return stop(p - 1, openQuote, nullptr);
      case Blank:
        if (openQuote != nullptr) {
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
        if (openQuote == nullptr) {
          openQuote = p - 1;
          break;
        }
        cur_ = p;
        return finishToken();  // possibly empty
      case Slash:
        if (*p == '*') {
          // Block comment: ends at the first '/' right after a '*', and the
          // opening '*' counts, so "/*/" is a whole comment.
          const unsigned char* q = p + 1;
          for (;;) {
            q += skipUntil(q, "/");
            if (*q == '\0') return stop(q, openQuote, p - 1);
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
          if (*q == '\0') return stop(q, openQuote, nullptr);
          p = q + 1;
          // A word before the comment goes on if the next line starts at once.
          if (len_ != 0 && openQuote == nullptr && classOf(*p) != Blank && classOf(*p) != End)
            notes_ |= kJoined;
          break;
        }
        [[fallthrough]];  // a lone slash is punctuation
      case Punctuation:
        if (len_ == 0) {
          tokenStart_ = p - 1;
          token_[0] = static_cast<char>(ch);
          len_ = 1;
        } else {
          // Glued to a word, it ends the word and is lost.
          dropped_ = static_cast<char>(ch);
          notes_ |= kDropped;
          if (ch == '/') notes_ |= static_cast<unsigned char>(kAfterSlash * kNext);
        }
        cur_ = p;
        return finishToken();
    }
  }
}

SourcePosition ScriptReader::positionAt(std::size_t offset) const {
  if (offset == kNoOffset || begin_ == nullptr) return {};
  const unsigned char* at =
      begin_ + std::min(offset, static_cast<std::size_t>(scriptEnd_ - begin_));
  if (countedTo_ == nullptr || at < countedTo_) {
    countedTo_ = begin_;
    lineStart_ = begin_;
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
