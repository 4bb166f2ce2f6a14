// ScriptReader: loads a script once and cuts it into tokens.
//
// Tokens are words, quoted texts and the punctuation ';', '{', '}' and a lone
// '/'. Blanks (TAB, LF, CR, space) separate words; "//" and "/* */" comments
// may start anywhere, even inside a word or a quoted text; quotes only take
// away the separating role of blanks. The text ends at its first NUL byte.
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

  // Loads the script file at `path`. loaded() tells whether that worked.
  explicit ScriptReader(const char* path);

  // Reads tokens from a text held in memory (copied once).
  static ScriptReader fromText(std::string_view text);

  // Another reader of the same text, from its start: the text is shared,
  // not copied, and may be read by both at once from different threads.
  ScriptReader fromStart() const;

  ScriptReader(ScriptReader&&) noexcept = default;
  ScriptReader& operator=(ScriptReader&&) noexcept = default;
  ScriptReader(const ScriptReader&) = delete;
  ScriptReader& operator=(const ScriptReader&) = delete;
  ~ScriptReader() = default;

  bool loaded() const { return text_ != nullptr; }
  // Why the script could not be loaded.
  const std::string& loadError() const { return loadError_; }

  // The next token, NUL-terminated, valid until the next call; null when the
  // text has no more tokens (and on every call after that).
  const char* nextToken();

  // Of the token last handed out:
  std::size_t tokenSize() const { return len_; }
  std::string_view token() const { return {token_, len_}; }
  // Whether it was longer than kMaxTokenSize and so cut.
  bool tokenWasCut() const { return cut_; }
  // Where its first byte stands in the script.
  SourcePosition tokenPosition() const;
  // The same as a byte offset from the start of the script.
  std::size_t tokenOffset() const;

 private:
  ScriptReader() = default;
  // Adds a byte to the token, or drops it once the token is full.
  void append(unsigned char c);
  const char* finishToken();

  std::shared_ptr<const char[]> text_;  // the script and one NUL after it
  const unsigned char* cur_ = nullptr;  // next byte to examine
  char token_[kMaxTokenSize + 1] = {};
  std::size_t len_ = 0;
  bool cut_ = false;
  const unsigned char* tokenStart_ = nullptr;
  std::string loadError_;

  // Line counting happens only when a position is asked for, resuming from
  // the last position asked, so the scan itself pays nothing for it.
  mutable const unsigned char* countedTo_ = nullptr;
  mutable const unsigned char* lineStart_ = nullptr;
  mutable std::size_t line_ = 1;
};
