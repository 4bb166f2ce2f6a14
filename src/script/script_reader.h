// ScriptReader: cuts a script, held in memory whole, into tokens.
//
// Tokens are words, quoted texts and the punctuation ';', '{', '}' and a lone
// '/'. Blanks (TAB, LF, CR, space) separate words; "//" and "/* */" comments
// may start anywhere, even inside a word or a quoted text; quotes only take
// away the separating role of blanks. The text ends at its first NUL byte.
// A UTF-8 byte order mark at the very start is not part of the text.
//
// Besides the tokens, the reader notes what the lexical rules silently drop
// (a byte glued to a word, a last word cut off by the end of the text), so
// that the compiler can warn about it; noting costs the scan nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct SourcePosition {
  std::size_t line = 0;    // 1-based
  std::size_t column = 0;  // 1-based, in bytes
};

class ScriptReader {
 public:
  // Longest token handed out; longer ones are cut to this many bytes.
  static constexpr std::size_t kMaxTokenSize = 255;
  // An offset in the text that stands for none.
  static constexpr std::size_t kNoOffset = static_cast<std::size_t>(-1);

  // Reads the `size` bytes of `text`, which holds one NUL after them.
  ScriptReader(std::unique_ptr<char[]> text, std::size_t size);

  // Reads tokens from a text held in memory (copied once).
  static ScriptReader fromText(std::string_view text);

  // Another reader of the same text, from its start: the text is shared,
  // not copied, and may be read by both at once from different threads.
  ScriptReader fromStart() const;
  // The same from `offset`, where a token starts (or the end, past it).
  ScriptReader fromOffset(std::size_t offset) const;

  ScriptReader(ScriptReader&&) noexcept = default;
  ScriptReader& operator=(ScriptReader&&) noexcept = default;
  ScriptReader(const ScriptReader&) = delete;
  ScriptReader& operator=(const ScriptReader&) = delete;
  ~ScriptReader() = default;

  // The next token, NUL-terminated, valid until the next call; null when the
  // text has no more tokens (and on every call after that).
  const char* nextToken();

  // Of the token last handed out:
  std::size_t tokenSize() const { return len_; }
  std::string_view token() const { return {token_, len_}; }
  // Whether it was longer than kMaxTokenSize and so cut.
  bool tokenWasCut() const { return (notes_ & kCut) != 0; }
  // Where its first byte stands in the script, as an offset (kNoOffset past
  // the last token) and as a line and column ({0, 0} past the last token).
  std::size_t tokenOffset() const {
    return tokenStart_ == nullptr ? kNoOffset : static_cast<std::size_t>(tokenStart_ - begin_);
  }
  SourcePosition tokenPosition() const { return positionAt(tokenOffset()); }
  // The byte that ended it and was dropped: ';', '{' or '}' glued to it, or
  // a '/' that starts no comment; 0 when none was.
  char droppedByte() const { return (notes_ & kDropped) != 0 ? dropped_ : '\0'; }
  // Whether a "//" comment inside it ended at a line break that the next
  // line's first byte follows straight away, so the word went on there.
  bool joinedAcrossLine() const { return (notes_ & kJoined) != 0; }
  // Whether the token before it lost a '/' that ended it: this one may be
  // the rest of a path written with '/'.
  bool followsDroppedSlash() const { return (notes_ & kAfterSlash) != 0; }
  // Whether any of the four above holds: one test for the usual token.
  bool tokenHasNotes() const { return notes_ != 0; }

  // What the end of the text cut off, known once nextToken() gave null.
  // Offsets are kNoOffset where there was nothing of the kind.
  struct TextEnd {
    std::size_t droppedToken = kNoOffset;  // a word or quoted text gathered but not handed out
    std::size_t openQuote = kNoOffset;     // the quote that the text ended inside
    std::size_t openComment = kNoOffset;   // the "/*" of a comment the text ended inside
    std::size_t nulByte = kNoOffset;       // a NUL byte that ended the text before its size
  };
  const TextEnd& textEnd() const { return end_; }
  // Whether the script begins with a UTF-16 byte order mark (FF FE or FE
  // FF): it is no 8-bit text at all.
  bool startsWithUtf16Mark() const { return utf16Mark_; }
  // The script's bytes from the start of the text, up to its size: past a
  // NUL that ended the text too.
  std::string_view bytes() const {
    return {reinterpret_cast<const char*>(begin_), static_cast<std::size_t>(scriptEnd_ - begin_)};
  }
  // The bytes of the dropped token (those it held when the text ended).
  std::string_view droppedText() const { return {token_, droppedSize_}; }

  // The line and column of an offset in the text ({0, 0} for kNoOffset).
  // Cheapest when asked in rising order.
  SourcePosition positionAt(std::size_t offset) const;

 private:
  ScriptReader() = default;
  // Takes the loaded text of `size` bytes (and one NUL after it) for reading.
  void start(std::size_t size);
  // Adds a byte to the token, or drops it once the token is full.
  void append(unsigned char c);
  const char* finishToken();
  // Stops at `at`, the byte that ends the text, noting what the end cut off.
  const char* stop(const unsigned char* at, const unsigned char* openQuote,
                   const unsigned char* openComment);

  std::shared_ptr<const char[]> text_;    // the script and one NUL after it
  const unsigned char* begin_ = nullptr;  // the first byte of the text proper
  // The NUL after the whole script: the text ends at its first NUL, and one
  // before this one ended it early.
  const unsigned char* scriptEnd_ = nullptr;
  const unsigned char* cur_ = nullptr;  // next byte to examine
  char token_[kMaxTokenSize + 1] = {};
  std::size_t len_ = 0;
  // Of the token last handed out: kCut, kDropped, kJoined, kAfterSlash; the
  // high half holds what the next one starts with (kNext times its notes).
  enum : unsigned char { kCut = 1, kDropped = 2, kJoined = 4, kAfterSlash = 8, kNext = 16 };
  unsigned char notes_ = 0;
  char dropped_ = 0;  // when kDropped
  const unsigned char* tokenStart_ = nullptr;
  bool ended_ = false;
  bool utf16Mark_ = false;
  TextEnd end_;
  std::size_t droppedSize_ = 0;

  // Line counting happens only when a position is asked for, resuming from
  // the last position asked, so the scan itself pays nothing for it.
  mutable const unsigned char* countedTo_ = nullptr;
  mutable const unsigned char* lineStart_ = nullptr;
  mutable std::size_t line_ = 1;
};
