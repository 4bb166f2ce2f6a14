// The statements' handlers, which the driver runs by their role in the
// statement table. A statement that takes an argument gets it as `arg` (a
// NUL-terminated token); the others get an empty view.
#pragma once

#include <string_view>

#include "compiler/compiler.h"

// Record statements.
void chunkStatement(Compilation& c, std::string_view arg);
// picture, wave and data: a record of `kind` with the id `id` is pending.
void recordStatement(Compilation& c, RecordKind kind, std::string_view id);
void fileStatement(Compilation& c, std::string_view arg);
void closeBraceStatement(Compilation& c);

// Property statements.
void layerTypeStatement(Compilation& c, std::string_view arg);
void opacityStatement(Compilation& c, std::string_view arg);
void colorKeyStatement(Compilation& c, std::string_view arg);
void sysMemStatement(Compilation& c, std::string_view arg);
void volumeStatement(Compilation& c, std::string_view arg);
void balanceStatement(Compilation& c, std::string_view arg);
void loopStatement(Compilation& c, std::string_view arg);
