// How a name (a record's id, a source path, a chunk file's path) is written
// in a script so that the script reader reads it back as one token with
// exactly its bytes: as it is, or in quotes where it holds blanks. Some
// names no spelling gives back; those are refused with the reason.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The spelling of `text` as one token, or none with `why` saying which
// lexical rule breaks it: a quote (quotes only switch blanks on and off), a
// '/' (it ends a word, and "//" and "/*" start comments), ';', '{' or '}'
// (glued to a word they end it), a line break (it would split chunkc's
// lines on standard output), a NUL byte (it ends the script) or more than
// ScriptReader::kMaxTokenSize bytes.
std::optional<std::string> scriptToken(std::string_view text, std::string& why);
