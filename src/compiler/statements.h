// The statement handlers. A statement that takes an argument gets it as
// `arg` (a NUL-terminated token); the others get an empty view.
#pragma once

#include <string_view>

#include "compiler/compiler.h"

// Record statements.
void chunkStatement(Compilation& c, std::string_view arg);
void pictureStatement(Compilation& c, std::string_view arg);
void waveStatement(Compilation& c, std::string_view arg);
void dataStatement(Compilation& c, std::string_view arg);
void fileStatement(Compilation& c, std::string_view arg);
void closeBraceStatement(Compilation& c, std::string_view arg);

// Property statements.
void layerTypeStatement(Compilation& c, std::string_view arg);
void opacityStatement(Compilation& c, std::string_view arg);
void colorKeyStatement(Compilation& c, std::string_view arg);
void sysMemStatement(Compilation& c, std::string_view arg);
void volumeStatement(Compilation& c, std::string_view arg);
void balanceStatement(Compilation& c, std::string_view arg);
void loopStatement(Compilation& c, std::string_view arg);
