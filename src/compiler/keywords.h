// The statement keywords. Keep kKeywordNames in step with the enum.
#pragma once

#include <string_view>

enum class Keyword : unsigned char {
  None,  // not a keyword: the token is skipped
  Chunk,
  OpenBrace,
  CloseBrace,
  Semicolon,
  Picture,
  File,
  LayerType,
  Opacity,
  ColorKey,
  SysMem,
  Mask,
  Wave,
  Volume,
  Balance,
  Loop,
  Data,
};

inline constexpr std::string_view kKeywordNames[] = {
    "",         "chunk",  "{",    "}",    ";",      "picture", "file", "layertype", "opacity",
    "colorkey", "sysmem", "mask", "wave", "volume", "balance", "loop", "data",
};

static_assert(std::size(kKeywordNames) == static_cast<std::size_t>(Keyword::Data) + 1);

// Byte texts equal with ASCII A-Z folded to a-z, and nothing else folded.
bool equalsFoldingAscii(std::string_view text, std::string_view lowerCase);

// The keyword that `token` spells in any ASCII letter case, else Keyword::None.
Keyword lookupKeyword(std::string_view token);
