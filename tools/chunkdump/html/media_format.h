// What format a payload is in, from its first bytes (and, for TGA, which
// has no signature, its path), and whether a browser takes it.
#pragma once

#include <string_view>

#include "chunkfile/record_reader.h"

struct MediaFormat {
  std::string_view name;  // "PNG"; "" when the bytes say nothing known
  std::string_view mime;  // the type the browser is given; "" when it is not
  bool isPicture = false;
  bool isSound = false;
};

// PNG, JPEG, GIF, WebP and BMP pictures, WAV, OGG, MP3 and FLAC sounds go to
// the browser; TGA and DDS pictures are named but not given to it.
MediaFormat mediaFormatOf(chunkfile::Bytes payload, std::string_view path);
