#include "html/embedding.h"

#include <string_view>

#include "display_text.h"
#include "html/base64.h"
#include "html/preview.h"

using chunkfile::RecordKind;

namespace {

std::string pictureSettings(const PictureLook& look) {
  const std::string key = look.keyed ? "[" + std::to_string(look.keyRed) + "," +
                                           std::to_string(look.keyGreen) + "," +
                                           std::to_string(look.keyBlue) + "]"
                                     : "null";
  return "\"colorKey\":" + key + ",\"opacity\":" + jsonNumber(look.opacity) +
         ",\"blend\":" + jsonString(look.blendMode);
}

std::string soundSettings(const SoundLook& look) {
  return "\"volume\":" + jsonNumber(look.volume) + ",\"pan\":" + jsonNumber(look.pan) +
         ",\"loop\":" + (look.loop ? "true" : "false");
}

}  // namespace

Embedding embeddingOf(const chunkfile::Record& record, PreviewBudget& budget, std::string& why) {
  switch (record.kind) {
    case RecordKind::Picture:
      if (!startsAsBmp(record.payload)) return Embedding::NotBmp;
      break;
    case RecordKind::Wave:
      if (!startsAsWav(record.payload)) return Embedding::NotWav;
      break;
    case RecordKind::Data: return Embedding::NotMedia;
  }
  return budget.take(record.payload.size(), why) ? Embedding::Embedded : Embedding::OverLimit;
}

std::string payloadJson(const chunkfile::Record& record) {
  std::string json =
      "{" +
      (record.kind == RecordKind::Picture ? pictureSettings(pictureLook(record.picture))
                                          : soundSettings(soundLook(record.wave))) +
      ",\"payload\":\"";
  appendBase64(json, {reinterpret_cast<const char*>(record.payload.data()), record.payload.size()});
  json += "\"}";
  return json;
}
