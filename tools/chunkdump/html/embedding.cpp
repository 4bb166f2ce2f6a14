/*
 * Decides, for each record, what the HTML page embeds of its payload, and builds the JSON settings
 * the script applies to a picture or sound from pictureLook and soundLook. embeddingOf takes from
 * the shared PreviewBudget only when a record would really be embedded. A data text is charged at
 * most kTextShown bytes, while a picture or sound is charged its whole payload.
 */
#include "html/embedding.h"

#include <string_view>

#include "display_text.h"
#include "html/preview.h"
#include "html/text_preview.h"

using chunkfile::RecordKind;

namespace {

std::string pictureSettings(const PictureLook& look) {
  // An unkeyed picture gets a JSON null rather than a colour triple.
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

std::string_view textOf(chunkfile::Bytes bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

Embedding embeddingOf(const chunkfile::Record& record, PreviewBudget& budget, std::string& why) {
  std::uint64_t size = record.payload.size();
  if (record.kind == RecordKind::Data) {
    // A data record that is not text falls back to bytes and never touches the budget.
    if (!isText(textOf(record.payload))) return Embedding::Bytes;
    // A 100000-byte text is charged 65536, the most that is shown of it.
    size = std::min<std::uint64_t>(size, kTextShown);
  } else {
    const MediaFormat format = mediaFormatOf(record.payload, record.path);
    const bool wanted = record.kind == RecordKind::Picture ? format.isPicture : format.isSound;
    if (!wanted) return Embedding::Unknown;
    // A format that is a picture or sound but has no MIME type is one the browser cannot decode.
    if (format.mime.empty()) return Embedding::NotDecodable;
  }
  // The budget is checked last, so Unknown, NotDecodable and Bytes records take nothing from it.
  if (!budget.take(size, why)) return Embedding::OverLimit;
  return record.kind == RecordKind::Data ? Embedding::Text : Embedding::Media;
}

std::string mediaSettingsJson(const chunkfile::Record& record, const MediaFormat& format) {
  const std::string type = "{\"type\":" + jsonString(format.mime) + ",";
  // Meant for Media records: anything other than a picture is treated as a sound.
  return record.kind == RecordKind::Picture
             ? "\"draw\":" + type + pictureSettings(pictureLook(record.picture)) + "}"
             : "\"play\":" + type + soundSettings(soundLook(record.wave)) + "}";
}
