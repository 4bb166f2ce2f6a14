// The reader library's C++ headers use C++20 (std::span among others). A
// program built to an older standard is told so here, in one line, instead
// of by the errors the first std::span would draw. C, and C++ of any
// version, reads chunk files through chunkfile/chunkfile.h.
#pragma once

#if !defined(__cplusplus)
#error "the chunkfile C++ headers are C++; a C program includes chunkfile/chunkfile.h"
#elif (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 202002L
#error \
    "the chunkfile C++ headers need C++20: compile with -std=c++20 (MSVC: /std:c++20), or include chunkfile/chunkfile.h"
#endif
