/*
 * Spells one name as a single script token, refusing the bytes on which ScriptReader::nextToken
 * would split the word or end the script.
 */
#include "scan/script_token.h"

#include "script/script_reader.h"

std::optional<std::string> scriptToken(std::string_view text, std::string& why) {
  if (text.size() > ScriptReader::kMaxTokenSize) {
    why = "it is longer than " + std::to_string(ScriptReader::kMaxTokenSize) +
          " bytes, the most a word of a script holds";
    return std::nullopt;
  }
  // Only blanks are solved by quoting: inside quotes the reader keeps spaces and tabs, but ';',
  // '{', '}', '/' and NUL still end the token there, so those are refused rather than quoted.
  bool blanks = false;
  for (const char c : text) {
    switch (c) {
      case '"': why = "a script cannot hold a '\"' in a word"; return std::nullopt;
      case '/':
        why = "'/' ends a word in a script (and '//' and '/*' start comments)";
        return std::nullopt;
      case ';':
      case '{':
      case '}': why = std::string("'") + c + "' ends a word in a script"; return std::nullopt;
      case '\n':
      case '\r':
        why = "it holds a line break, which would split chunkc's lines on standard output";
        return std::nullopt;
      case '\0': why = "a NUL byte ends a script"; return std::nullopt;
      case ' ':
      case '\t': blanks = true; break;
      default: break;
    }
  }
  // An empty word is written as two quotes too.
  if (blanks || text.empty()) return "\"" + std::string(text) + "\"";
  return std::string(text);
}
