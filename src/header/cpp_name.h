// How a name from a chunk file (a folder of an id, an id's last part, a
// chunk file's name) becomes a C++ identifier in the header chunkc writes.
#pragma once

#include <string>
#include <string_view>

// Every byte that cannot be in an identifier (all but ASCII letters,
// digits and '_') becomes '_', and a run of '_' one (C++ reserves "__");
// a name that would begin with a digit or '_' (or be empty) gets an 'n' in
// front; and a C++ keyword, or a word that system headers define as a
// macro (linux, errno, NULL, interface, ...), gets a '_' after it. At the
// top level, outside every namespace, the names the header itself uses
// (chunkfile, std) are avoided too.
std::string cppName(std::string_view name, bool topLevel);

// `name` made distinct by a number: "hero_2", or "class_2" after a '_'.
std::string numberedName(const std::string& name, unsigned number);
