// Data records that are text: shown as text, and JSON pretty-printed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Whether the bytes read as text: well-formed UTF-8 (a byte order mark
// allowed) with no control character (C0, DEL or C1) but tab, line feed,
// carriage return and form feed. No bytes are no text.
bool isText(std::string_view bytes);

// A JSON object or array laid out two spaces an indent, one member or
// element a line, every token as it was written: nothing is parsed into
// numbers, so nothing changes on the way (a big integer, a repeated key).
// None when the text is not one JSON object or array, or when the layout
// would grow past four times the text (and 4 KiB): deep nesting then reads
// better as it is.
std::optional<std::string> prettyJson(std::string_view text);
