// The statements of the script language: the table of keywords with their
// handlers, and the handlers themselves. A statement that takes an argument
// gets it as `arg` (a NUL-terminated token); the others get an empty view.
#pragma once

#include <span>
#include <string_view>

#include "compiler/compiler.h"

struct Statement {
  std::string_view keyword;  // lower case; scripts may write it in any case
  bool takesArgument;
  void (*run)(Compilation& c, std::string_view arg);
};

// Every statement, in the order tokens are compared with them.
std::span<const Statement> statementTable();

// The statement that `token` spells in any ASCII letter case, else null.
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

// Record statements.
void chunkStatement(Compilation& c, std::string_view arg);
void pictureStatement(Compilation& c, std::string_view arg);
void waveStatement(Compilation& c, std::string_view arg);
void dataStatement(Compilation& c, std::string_view arg);
void fileStatement(Compilation& c, std::string_view arg);
void closeBraceStatement(Compilation& c, std::string_view arg);

// Closes the open chunk file, if any, and moves it over its target (or, as
// keepLastGood asks, drops it).
void closeChunkFile(Compilation& c);

// Property statements.
void layerTypeStatement(Compilation& c, std::string_view arg);
void opacityStatement(Compilation& c, std::string_view arg);
void colorKeyStatement(Compilation& c, std::string_view arg);
void sysMemStatement(Compilation& c, std::string_view arg);
void volumeStatement(Compilation& c, std::string_view arg);
void balanceStatement(Compilation& c, std::string_view arg);
void loopStatement(Compilation& c, std::string_view arg);
