/*
 * Turns a record's picture or wave properties into the values the page's script applies. A
 * property counts only when its flag bit is set; an unset flag leaves the default look. Numbers
 * are clamped to their ranges, and NaN is replaced by a fixed default.
 */
#include "html/preview.h"

#include <algorithm>
#include <cmath>

using chunkfile::LayerType;

namespace {

template <typename T>
T clampedOr(T value, T low, T high, T ifNotANumber) {
  // The isnan check is needed because std::clamp passes NaN through unchanged, since every
  // comparison with NaN is false. For example, an opacity of NaN gives 1, and 1.5 gives 1.
  return std::isnan(value) ? ifNotANumber : std::clamp(value, low, high);
}

}  // namespace

std::string_view blendModeOf(std::uint32_t layerType) {
  switch (static_cast<LayerType>(layerType)) {
    case LayerType::Normal: return "normal";
    case LayerType::Light: return "screen";
    case LayerType::Dark: return "multiply";
    case LayerType::Addition: return "plus-lighter";
  }
  // Reached for any code outside the four cases, including values that no enumerator names.
  return "";
}

PictureLook pictureLook(const chunkfile::PictureProperties& picture) {
  PictureLook look;
  if ((picture.flags & chunkfile::PROP_LAYERTYPE) != 0) {
    const std::string_view mode = blendModeOf(picture.layerType);
    // A layer type with no mode keeps the default "normal".
    if (!mode.empty()) look.blendMode = mode;
  }
  if ((picture.flags & chunkfile::PROP_OPACITY) != 0) {
    look.opacity = clampedOr(picture.opacity, 0.0F, 1.0F, 1.0F);
  }
  if ((picture.flags & chunkfile::PROP_COLORKEY) != 0) {
    look.keyed = true;
    look.keyRed = static_cast<std::uint8_t>(picture.colorKey >> 16);
    // Each shift moves one colour byte to the bottom, and the cast keeps only that byte:
    // 0x00FF8000 gives red 255, green 128, blue 0. The top byte is ignored.
    look.keyGreen = static_cast<std::uint8_t>(picture.colorKey >> 8);
    look.keyBlue = static_cast<std::uint8_t>(picture.colorKey);
  }
  return look;
}

SoundLook soundLook(const chunkfile::WaveProperties& wave) {
  SoundLook look;
  look.volume = clampedOr(wave.volume, 0.0, 1.0, 1.0);
  look.pan = clampedOr(wave.balance, -1.0, 1.0, 0.0);
  look.loop = wave.loop != 0;
  return look;
}
