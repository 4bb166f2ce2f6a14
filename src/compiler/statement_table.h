// The statement table: every keyword of the script language with the role
// its statement plays. The driver runs statements by their role, and the
// read-ahead plan follows the same roles to find the sources a script will
// open, so a new keyword reaches both from its one line in the table.
#pragma once

#include <string_view>

#include "chunkfile/format.h"

struct Compilation;

enum class StatementRole {
  ChunkFile,    // chunk NAME: creates a chunk file
  RecordStart,  // picture ID, wave ID, data ID: a record of `kind` is pending
  SourcePath,   // file PATH: the source of this and later records
  RecordEnd,    // '}': ends the pending record, or closes the chunk file
  Property,     // writes into the property image
  BlockStart,   // '{': nothing (the warnings count it)
  NoOp,         // ';'
};

struct Statement {
  std::string_view keyword;  // lower case; scripts may write it in any case
  StatementRole role;
  bool takesArgument;
  chunkfile::RecordKind kind = chunkfile::RecordKind::Data;  // RecordStart: the record's kind
  // Property: sets it from the argument (an empty view when it takes none).
  void (*setProperty)(Compilation& c, std::string_view arg) = nullptr;
};

// The statement that `token` spells in any ASCII letter case, else null.
// Tokens are compared with the keywords in the table's order.
const Statement* findStatement(std::string_view token);

// Byte texts equal with ASCII A-Z folded to a-z, and nothing else folded.
bool equalsFoldingAscii(std::string_view text, std::string_view lowerCase);

// Whether `word` looks like a misspelling of `lowerCase`, a name of two
// bytes or more: a byte missing, added or changed, or two neighbours
// swapped (two such slips in names longer than four bytes), letter case
// aside.
bool isNearMiss(std::string_view word, std::string_view lowerCase);

// The statement whose keyword `word` most likely misspells, else null.
const Statement* nearMissStatement(std::string_view word);
