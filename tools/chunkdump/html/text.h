// Putting untrusted texts into an HTML page: nothing from a chunk file can
// open a tag, end an attribute or leave a script's JSON block.
#pragma once

#include <string>
#include <string_view>

// The UTF-8 text with &, <, >, " and ' as character references: safe both
// as element content and inside a quoted attribute value.
std::string htmlEscape(std::string_view text);

// An id, path or file name from raw bytes: as terminalText shows it (stray
// and control bytes as \xNN), escaped for HTML.
std::string htmlText(std::string_view bytes);

// JSON text made safe inside <script type="application/json">: every '<'
// becomes \u003c, so no "</script" or "<!--" can appear in it. '<' is only
// ever inside JSON strings, where the escape reads back the same.
std::string jsonForScriptBlock(std::string_view json);
