// Which kind of record a file becomes, told from its bytes: pictures and
// sounds by the signatures of their formats, everything else data.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "chunkfile/format.h"

// How many bytes from the start of a file kindOfContent looks at, and how
// many from its end (a TGA file's footer).
inline constexpr std::size_t kContentHeadSize = 18;
inline constexpr std::size_t kContentTailSize = 26;

// Picture for BMP (with a known DIB header), PNG, JPEG, GIF, DDS (with its
// 124-byte header) and TGA; wave for RIFF/WAVE, Ogg,
// FLAC and MP3 (an ID3 tag or an MPEG audio frame); data otherwise. `head`
// holds the file's first bytes (up to kContentHeadSize), `tail` its last
// (up to kContentTailSize). TGA has no signature at its start: a file is
// one when its header is a valid TGA header and it has the TGA 2.0 footer
// or `name` ends with ".tga".
chunkfile::RecordKind kindOfContent(std::span<const unsigned char> head,
                                    std::span<const unsigned char> tail, std::string_view name);
