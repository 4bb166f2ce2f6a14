// Paths written with '/': each '/' inside a word ends the word and is lost,
// so 'assets/sprites/hero.bmp' reads as the three words assets, sprites and
// hero.bmp. A script that writes all its paths so would draw a warning for
// every '/' and every word split off; instead each such path is warned
// about whole, once a line, and the words split off it draw no warning of
// their own.
#pragma once

#include <cstddef>
#include <string>

#include "script/script_reader.h"

struct Compilation;

// The path being read, word by word.
struct SlashPath {
  std::size_t start = ScriptReader::kNoOffset;  // its first word; kNoOffset: none
  std::size_t words = 0;
  bool endsWithSlash = false;  // its last word so far lost a '/'
  std::string text;            // its words joined by '/'
  // Where the line of the last warning ends: a path that starts before it
  // is on that line, and is not warned about again.
  std::size_t warnedLineEnd = 0;
};

// Notes the token just read. Returns true for a word split off a path by
// a '/' (it draws no warning as a word that is no statement). Warns about a
// path once its last word is read.
bool notePathWord(Compilation& c);

// Warns about a path that the end of the script ended.
void finishSlashPath(Compilation& c);
