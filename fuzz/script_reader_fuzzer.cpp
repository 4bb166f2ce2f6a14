// Fuzzes the script reader with any bytes. Every token must be NUL-terminated
// and at most 255 bytes long, the reader must stop (and stay stopped), and
// nothing at or after the first NUL byte may count. The tokens, their cut
// flags, positions and notes (the byte glued to them and dropped, a line
// break a comment took from inside them) and what the end of the text cut
// off are compared with a plain byte-at-a-time model of the lexical rules,
// written independently of the reader's fast scan.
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
  char dropped = 0;       // the punctuation byte or '/' that ended it and was lost
  bool joined = false;    // a "//" comment in it ended at a line break, the word went on
};

// What the end of the text cut off; offsets in the text, kNoOffset for none.
struct ModelEnd {
  std::size_t droppedToken = ScriptReader::kNoOffset;
  std::string droppedBytes;
  std::size_t openQuote = ScriptReader::kNoOffset;
  std::size_t openComment = ScriptReader::kNoOffset;
};

struct Model {
  std::vector<ModelToken> tokens;
  ModelEnd end;
};

bool isBlank(unsigned char c) {
  return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

bool isPunctuation(unsigned char c) {
  return c == ';' || c == '{' || c == '}';
}

// The lexical rules, one byte per step, with the comment state as flags.
// `text` ends at its first NUL. Gives every token up to the end, and what
// the end cut off.
// NOLINTNEXTLINE(readability-function-cognitive-complexity): the rules as one list
Model modelTokens(std::string_view text) {
  const auto byteAt = [&](std::size_t i) -> unsigned char {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
  };
  Model model;
  std::vector<ModelToken>& tokens = model.tokens;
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
    std::size_t commentStart = 0;
    bool inQuote = false;
    std::size_t quoteStart = 0;
    bool haveToken = false;
    // At the end of the text: gathered bytes are dropped.
    const auto ended = [&] {
      if (started) {
        model.end.droppedToken = token.start;
        model.end.droppedBytes = token.bytes;
      }
      if (inQuote) model.end.openQuote = quoteStart;
      if (inComment && !lineComment) model.end.openComment = commentStart;
      return model;
    };
    while (!haveToken) {
      if (inComment) {
        const unsigned char c = byteAt(cur);
        if (c == 0) return ended();  // the text ends inside the comment
        ++cur;
        if (lineComment) {
          if (c == '\n' || c == '\r') {
            inComment = lineComment = false;
            if (!token.bytes.empty() && !inQuote && !isBlank(byteAt(cur)) && byteAt(cur) != 0)
              token.joined = true;
          }
        } else if (byteAt(cur - 2) == '*' && c == '/') {
          inComment = false;
        }
        continue;
      }
      const unsigned char ch = byteAt(cur);
      ++cur;
      if (ch == 0) return ended();
      if (isBlank(ch)) {
        if (inQuote) {
          append(ch);
        } else if (!token.bytes.empty()) {
          haveToken = true;
        }
      } else if (ch == '"') {
        markStart(cur - 1);
        if (!inQuote) quoteStart = cur - 1;
        inQuote = !inQuote;
        if (!inQuote) haveToken = true;
      } else if (ch == '/' && (byteAt(cur) == '*' || byteAt(cur) == '/')) {
        inComment = true;
        lineComment = byteAt(cur) == '/';
        commentStart = cur - 1;
        ++cur;  // the '*' of "/*" counts towards its end: "/*/" is a whole comment
      } else if (ch == '/' || isPunctuation(ch)) {
        if (token.bytes.empty()) {
          token.bytes.push_back(static_cast<char>(ch));
          token.start = cur - 1;
        } else {
          token.dropped = static_cast<char>(ch);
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

// The UTF-8 byte order mark that the reader skips at the very start.
std::size_t byteOrderMarkSize(std::string_view input) {
  return input.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
}

// The token the reader handed out, against the model's.
void checkToken(const ScriptReader& reader, const char* token, const ModelToken& want,
                LineCounter& lines, std::size_t index) {
  const std::size_t length = reader.tokenSize();
  if (length > ScriptReader::kMaxTokenSize) fail("token longer than 255 bytes", index);
  if (token[length] != '\0' || std::strlen(token) != length)
    fail("token not NUL-terminated", index);
  if (reader.token() != std::string_view(token, length)) fail("token() differs", index);
  if (want.bytes != reader.token()) fail("token bytes differ from the model", index);
  if (want.cut != reader.tokenWasCut()) fail("cut flag differs from the model", index);
  if (want.dropped != reader.droppedByte()) fail("dropped byte differs from the model", index);
  if (want.joined != reader.joinedAcrossLine()) fail("joined flag differs from the model", index);
  if (want.start != reader.tokenOffset()) fail("offset differs", index);
  const SourcePosition got = reader.tokenPosition();
  const SourcePosition at = lines.positionOf(want.start);
  if (got.line != at.line || got.column != at.column) fail("position differs", index);
}

// What the reader says the end of the text cut off, against the model.
// `nulByte` is where a NUL byte ended the text early, if one did.
void checkTextEnd(const ScriptReader& reader, const ModelEnd& want, std::size_t nulByte,
                  std::size_t tokenIndex) {
  const ScriptReader::TextEnd& end = reader.textEnd();
  if (end.droppedToken != want.droppedToken) fail("dropped token differs", tokenIndex);
  if (end.droppedToken != ScriptReader::kNoOffset && reader.droppedText() != want.droppedBytes)
    fail("dropped token's bytes differ", tokenIndex);
  if (end.openQuote != want.openQuote) fail("open quote differs", tokenIndex);
  if (end.openComment != want.openComment) fail("open comment differs", tokenIndex);
  if (end.nulByte != nulByte) fail("NUL byte differs", tokenIndex);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The reader gets everything, NUL bytes included; the model only the text
  // after a byte order mark and before the first NUL.
  const std::string_view text = input.substr(0, input.find('\0')).substr(byteOrderMarkSize(input));
  const bool nulInside = text.size() + byteOrderMarkSize(input) < input.size();
  const std::size_t nulByte = nulInside ? text.size() : ScriptReader::kNoOffset;
  const Model model = modelTokens(text);
  const std::vector<ModelToken>& expected = model.tokens;

  ScriptReader reader = ScriptReader::fromText(input);
  LineCounter lines(text);
  std::size_t index = 0;
  while (const char* token = reader.nextToken()) {
    if (index >= expected.size()) fail("the reader gives more tokens than the text holds", index);
    checkToken(reader, token, expected[index], lines, index);
    ++index;
  }
  if (index != expected.size()) fail("the reader stops before the model", index);
  // Once stopped, it stays stopped, and what the end cut off stays known.
  for (int again = 0; again < 2; ++again) {
    if (reader.nextToken() != nullptr) fail("a token after the end", index);
    checkTextEnd(reader, model.end, nulByte, index);
  }
  return 0;
}
