// How the HTML page previews a record: what a game would make of its
// properties, as the browser can show it. The page's script only applies
// these decisions.
#pragma once

#include <cstdint>
#include <string_view>

#include "chunkfile/record_reader.h"

// A picture as a game draws it. A property whose flag is not set is not
// applied: its bytes may be leftovers of another record.
struct PictureLook {
  bool keyed = false;  // pixels of the key colour are transparent
  std::uint8_t keyRed = 0;
  std::uint8_t keyGreen = 0;
  std::uint8_t keyBlue = 0;
  float opacity = 1;                      // 0 to 1
  std::string_view blendMode = "normal";  // a CSS mix-blend-mode
};

PictureLook pictureLook(const chunkfile::PictureProperties& picture);

// The CSS mix-blend-mode that draws a layer type as a game does: light
// brightens (screen), dark darkens (multiply), addition adds the colours
// (plus-lighter). "" for a code that is no layer type.
std::string_view blendModeOf(std::uint32_t layerType);

// A sound as a player plays it: the volume clamped to 0..1 and the balance
// to -1..1 (a value that is not a number counts as 1 and 0).
struct SoundLook {
  double volume = 1;
  double pan = 0;
  bool loop = false;
};

SoundLook soundLook(const chunkfile::WaveProperties& wave);
