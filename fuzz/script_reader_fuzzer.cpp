// Fuzzes the script reader with any bytes. Every token must be NUL-terminated
// and at most 255 bytes long, the reader must stop (and stay stopped), and
// nothing at or after the first NUL byte may count. The tokens, their cut
// flags and their positions are compared with a plain byte-at-a-time model
// of the lexical rules, written independently of the reader's fast scan.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "script/script_reader.h"

namespace {

struct ModelToken {
  std::string bytes;
  bool cut = false;
  std::size_t start = 0;  // offset of the token's first byte in the text
};

bool isBlank(unsigned char c) {
  return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

bool isPunctuation(unsigned char c) {
  return c == ';' || c == '{' || c == '}';
}

// The lexical rules, one byte per step, with the comment state as flags.
// `text` ends at its first NUL. Returns every token up to the end.
// NOLINTNEXTLINE(readability-function-cognitive-complexity): the rules as one list
std::vector<ModelToken> modelTokens(std::string_view text) {
  const auto byteAt = [&](std::size_t i) -> unsigned char {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
  };
  std::vector<ModelToken> tokens;
  std::size_t cur = 0;
  for (;;) {
    ModelToken token;
    bool started = false;
    const auto markStart = [&](std::size_t at) {
      if (!started) token.start = at;
      started = true;
    };
    const auto append = [&](unsigned char c) {
      if (token.bytes.size() < ScriptReader::kMaxTokenSize) {
        token.bytes.push_back(static_cast<char>(c));
      } else {
        token.cut = true;
      }
    };
    bool inComment = false;
    bool lineComment = false;
    bool inQuote = false;
    bool haveToken = false;
    while (!haveToken) {
      if (inComment) {
        const unsigned char c = byteAt(cur);
        if (c == 0) return tokens;  // the text ends inside the comment
        if (lineComment) {
          if (c == '\n' || c == '\r') inComment = lineComment = false;
        } else if (byteAt(cur - 1) == '*' && c == '/') {
          inComment = false;
        }
        ++cur;
        continue;
      }
      const unsigned char ch = byteAt(cur);
      ++cur;
      if (ch == 0) return tokens;  // gathered bytes are dropped
      if (isBlank(ch)) {
        if (inQuote) {
          append(ch);
        } else if (!token.bytes.empty()) {
          haveToken = true;
        }
      } else if (ch == '"') {
        markStart(cur - 1);
        inQuote = !inQuote;
        if (!inQuote) haveToken = true;
      } else if (ch == '/' && (byteAt(cur) == '*' || byteAt(cur) == '/')) {
        inComment = true;
        lineComment = byteAt(cur) == '/';
      } else if (ch == '/' || isPunctuation(ch)) {
        if (token.bytes.empty()) {
          token.bytes.push_back(static_cast<char>(ch));
          token.start = cur - 1;
        }
        haveToken = true;
      } else {
        markStart(cur - 1);
        append(ch);
      }
    }
    tokens.push_back(token);
  }
}

// Line and column of a byte offset: LF, CR LF and a lone CR each end a line.
// Offsets are asked in rising order, so counting resumes where it stopped.
class LineCounter {
 public:
  explicit LineCounter(std::string_view text) : text_(text) {}

  SourcePosition positionOf(std::size_t offset) {
    for (; counted_ < offset; ++counted_) {
      const char c = text_[counted_];
      const bool next = counted_ + 1 < text_.size();
      if (c == '\n' || (c == '\r' && (!next || text_[counted_ + 1] != '\n'))) {
        ++where_.line;
        where_.column = 1;
      } else {
        ++where_.column;
      }
    }
    return where_;
  }

 private:
  std::string_view text_;
  std::size_t counted_ = 0;
  SourcePosition where_{1, 1};
};

[[noreturn]] void fail(const char* what, std::size_t tokenIndex) {
  (void)std::fprintf(stderr, "script reader fuzzer: token %zu: %s\n", tokenIndex, what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The reader gets everything, NUL bytes included; the model only the text
  // before the first NUL.
  const std::string_view text = input.substr(0, input.find('\0'));
  const std::vector<ModelToken> expected = modelTokens(text);

  ScriptReader reader = ScriptReader::fromText(input);
  LineCounter lines(text);
  std::size_t index = 0;
  while (const char* token = reader.nextToken()) {
    if (index >= expected.size()) fail("the reader gives more tokens than the text holds", index);
    const ModelToken& want = expected[index];
    const std::size_t length = reader.tokenSize();
    if (length > ScriptReader::kMaxTokenSize) fail("token longer than 255 bytes", index);
    if (token[length] != '\0' || std::strlen(token) != length)
      fail("token not NUL-terminated", index);
    if (reader.token() != std::string_view(token, length)) fail("token() differs", index);
    if (want.bytes != reader.token()) fail("token bytes differ from the model", index);
    if (want.cut != reader.tokenWasCut()) fail("cut flag differs from the model", index);
    const SourcePosition got = reader.tokenPosition();
    const SourcePosition at = lines.positionOf(want.start);
    if (got.line != at.line || got.column != at.column) fail("position differs", index);
    ++index;
  }
  if (index != expected.size()) fail("the reader stops before the model", index);
  // Once stopped, it stays stopped.
  for (int again = 0; again < 2; ++again) {
    if (reader.nextToken() != nullptr) fail("a token after the end", index);
  }
  return 0;
}
