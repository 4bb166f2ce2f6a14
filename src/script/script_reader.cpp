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

}  // namespace

ScriptReader::ScriptReader(const char* path) {
  std::size_t size = 0;
  if (!platform::readWholeFile(path, text_, size, loadError_)) {
    text_.reset();
    return;
  }
  cur_ = reinterpret_cast<const unsigned char*>(text_.get());
}

ScriptReader ScriptReader::fromText(std::string_view text) {
  ScriptReader reader;
  reader.text_.reset(new char[text.size() + 1]);
  if (!text.empty()) std::memcpy(reader.text_.get(), text.data(), text.size());
  reader.text_[text.size()] = '\0';
  reader.cur_ = reinterpret_cast<const unsigned char*>(reader.text_.get());
  return reader;
}

void ScriptReader::append(const unsigned char* bytes, std::size_t count) {
  std::size_t room = kMaxTokenSize - len_;
  if (count > room) {
    count = room;
    cut_ = true;
  }
  std::memcpy(token_ + len_, bytes, count);
  len_ += count;
}

const char* ScriptReader::finishToken() {
  token_[len_] = '\0';
  return token_;
}

const char* ScriptReader::nextToken() {
  if (!text_) return nullptr;
  len_ = 0;
  cut_ = false;
  tokenStart_ = nullptr;
  bool inQuote = false;
  const unsigned char* p = cur_;
  for (;;) {
    const unsigned char ch = *p++;
    switch (classOf(ch)) {
      case Ordinary: {
        const unsigned char* run = p - 1;
        while (classOf(*p) == Ordinary) ++p;
        if (tokenStart_ == nullptr) tokenStart_ = run;
        append(run, static_cast<std::size_t>(p - run));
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
            if (*q == '\0') {
              cur_ = q;
              tokenStart_ = nullptr;
              return nullptr;
            }
            if (*q == '/' && q[-1] == '*') break;
            ++q;
          }
          p = q + 1;
          break;
        }
        if (*p == '/') {
          // Line comment: ends after the first CR or LF, which it consumes.
          const unsigned char* q = p + 1;
          for (;;) {
            if (*q == '\0') {
              cur_ = q;
              tokenStart_ = nullptr;
              return nullptr;
            }
            if (*q == '\n' || *q == '\r') break;
            ++q;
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
