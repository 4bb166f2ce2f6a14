// The braces of a chunk file's block. The language neither counts nor
// matches braces: a '}' with no record pending closes the chunk file. So a
// misspelt record keyword (`pictrue cursor {`) is skipped, its record's '}'
// has nothing to end and closes the chunk file early, and every later record
// misses it. A '{' right after a skipped word is such a record's most
// likely; a '}' that closes the chunk file while one is open is warned
// about, naming the word.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "script/script_reader.h"

struct Compilation;
struct Statement;

struct ChunkBlock {
  bool open = false;      // a chunk file is open: no '}' closed it yet
  std::string name;       // as the `chunk` statement named it
  std::size_t depth = 0;  // '{' less '}' since the `chunk` statement
  // The words skipped in a row up to the token numbered `skippedToken` (0
  // for none): the first, or a near miss of picture, wave or data among
  // them.
  std::size_t skippedToken = 0;
  std::string skipped;
  std::size_t skippedAt = ScriptReader::kNoOffset;
  bool skippedMissesRecord = false;
  // The outermost '{' still open that came right after skipped words: its
  // depth once opened (0 for none), and those words.
  std::size_t suspectDepth = 0;
  std::string suspect;
  std::size_t suspectAt = ScriptReader::kNoOffset;
};

// A `chunk` statement named `name`.
void startChunkBlock(Compilation& c, std::string_view name);
// A word that is no statement, with the statement it most likely misspells
// (null for none).
void noteSkippedWord(Compilation& c, std::string_view word, const Statement* guess);
// A '{' statement.
void openBrace(Compilation& c);
// A '}' with no record pending, which closes the chunk file: warns when a
// '{' after skipped words is still open.
void closeChunkBlock(Compilation& c);
// Any '}' statement, once it has run.
void closeBrace(Compilation& c);
