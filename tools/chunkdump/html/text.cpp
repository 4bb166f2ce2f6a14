/*
 * Escapes text for HTML markup and for JSON placed inside a script element, working character by
 * character.
 */
#include "html/text.h"

#include "display_text.h"

std::string htmlEscape(std::string_view text) {
  std::string out;
  // Escaping only lengthens the text, so the input size is a lower bound on the output.
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out.append("&amp;"); break;
      case '<': out.append("&lt;"); break;
      case '>': out.append("&gt;"); break;
      case '"': out.append("&quot;"); break;
      case '\'': out.append("&#39;"); break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string htmlText(std::string_view bytes) {
  // terminalText runs first, so stray bytes become plain \xNN text before being escaped.
  return htmlEscape(terminalText(bytes));
}

std::string jsonForScriptBlock(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  for (char c : json) {
    if (c == '<') {
      out.append("\\u003c");
    } else {
      out.push_back(c);
    }
  }
  return out;
}
