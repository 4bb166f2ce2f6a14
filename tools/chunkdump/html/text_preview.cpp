/*
 * Decides whether bytes are displayable text, and lays out JSON text with one member or element
 * per line, indented by two spaces per level. JsonLayout reads the text once with a single cursor
 * while appending to its output. Each step returns false on a grammar error, at the nesting limit,
 * or once the output passes its size limit. Any false makes run return nothing, so no partial
 * layout is ever returned.
 */
#include "html/text_preview.h"

#include "display_text.h"

namespace {

bool isWhitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Reads one JSON text token by token, checking the grammar, and lays it out.
class JsonLayout {
 public:
  JsonLayout(std::string_view text, std::size_t limit) : text_(text), limit_(limit) {}

  std::optional<std::string> run() {
    skipWhitespace();
    if (at_ >= text_.size() || (text_[at_] != '{' && text_[at_] != '[')) return std::nullopt;
    if (!value()) return std::nullopt;
    skipWhitespace();
    if (at_ != text_.size()) return std::nullopt;
    return out_;
  }

 private:
  void skipWhitespace() {
    while (at_ < text_.size() && isWhitespace(text_[at_])) ++at_;
  }

  bool emit(std::string_view piece) {
    out_.append(piece);
    // Checked after every append, so output stops within one piece of the limit. prettyJson sets
    // that limit at four times the input plus 4096 bytes.
    return out_.size() <= limit_;
  }

  // Indents two spaces per open container; for example, depth 2 gives four spaces.
  bool newline() { return emit("\n") && emit(std::string(2 * depth_, ' ')); }

  bool string() {
    const std::size_t start = at_++;
    while (at_ < text_.size() && text_[at_] != '"') {
      // A raw control character inside a string is rejected. Escapes are copied unchanged and
      // never decoded, so the backslash only makes the cursor skip the next character.
      if (static_cast<unsigned char>(text_[at_]) < 0x20) return false;
      if (text_[at_] == '\\') ++at_;
      ++at_;
    }
    // The closing quote was not found. A trailing backslash can leave at_ one past the end, which
    // this test also catches.
    if (at_ >= text_.size()) return false;
    ++at_;
    return emit(text_.substr(start, at_ - start));
  }

  // Numbers and the three words, checked loosely: a run of the characters
  // they are made of.
  bool scalar() {
    const std::size_t start = at_;
    const std::string_view allowed = "0123456789+-.eEtruefalsn";
    while (at_ < text_.size() && allowed.find(text_[at_]) != std::string_view::npos) ++at_;
    const std::string_view word = text_.substr(start, at_ - start);
    if (word.empty()) return false;
    const bool isWord = word == "true" || word == "false" || word == "null";
    // A number must start with '-' or a digit. Because the word was cut from an allowed set that
    // includes letters, "1e" passes but "1x" stops at 'x' and then fails on what follows.
    const bool isNumber = word.front() == '-' || (word.front() >= '0' && word.front() <= '9');
    return (isWord ||
            (isNumber && word.find_first_not_of("0123456789+-.eE") == std::string_view::npos)) &&
           emit(word);
  }

  // One member of an object ("key": value), or one element of an array.
  bool item(bool isObject) {
    skipWhitespace();
    if (isObject) {
      if (at_ >= text_.size() || text_[at_] != '"' || !string()) return false;
      skipWhitespace();
      // Reading ':' advances the cursor even on a mismatch; that is harmless, because the whole
      // layout fails at that point.
      if (at_ >= text_.size() || text_[at_++] != ':' || !emit(": ")) return false;
    }
    return value();
  }

  // An object or an array: members or elements one a line.
  bool container(char close) {
    constexpr std::size_t kDeepest =
        100;  // deeper reads better as it is, and keeps the stack small
    if (depth_ >= kDeepest) return false;
    const bool isObject = close == '}';
    if (!emit(text_.substr(at_++, 1))) return false;
    skipWhitespace();
    // An empty container is written as "{}" or "[]" on one line, with no change in depth.
    if (at_ < text_.size() && text_[at_] == close) {
      ++at_;
      return emit(std::string_view(&close, 1));
    }
    ++depth_;
    for (;;) {
      if (!newline() || !item(isObject)) return false;
      skipWhitespace();
      if (at_ >= text_.size()) return false;
      const char next = text_[at_++];
      // Example: {"a":1} is laid out as "{", newline with two spaces, "a": 1, newline, "}".
      if (next == close) break;
      if (next != ',' || !emit(",")) return false;
    }
    --depth_;
    return newline() && emit(std::string_view(&close, 1));
  }

  bool value() {
    skipWhitespace();
    if (at_ >= text_.size()) return false;
    switch (text_[at_]) {
      case '{': return container('}');
      case '[': return container(']');
      case '"': return string();
      default: return scalar();
    }
  }

  std::string_view text_;
  std::size_t limit_;
  std::size_t at_ = 0;
  std::size_t depth_ = 0;
  std::string out_;
};

}  // namespace

bool isText(std::string_view bytes) {
  // Empty input and invalid UTF-8 are not text. Tab, newline, carriage return and form feed are
  // the only control characters allowed.
  if (bytes.empty() || !isWellFormedUtf8(bytes)) return false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    const char c = bytes[i];
    if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || byte == 0x7F) {
      return false;
    }
    // C1 controls, U+0080 to U+009F: 0xC2 then 0x80 to 0x9F.
    if (byte == 0xC2 && i + 1 < bytes.size() && static_cast<unsigned char>(bytes[i + 1]) < 0xA0) {
      return false;
    }
  }
  return true;
}

std::optional<std::string> prettyJson(std::string_view text) {
  constexpr std::size_t kSlack = 4096;
  return JsonLayout(text, 4 * text.size() + kSlack).run();
}
