/*
 * Builds the JSON object for one record's card. cardJson finds the payload's media format once,
 * lists the record's fields in words, adds the marks RecordMarks holds for it, and ends with the
 * preview member that previewJson picks through embeddingOf. The PreviewBudget and PayloadCursor
 * carry over from card to card: each embedded payload takes from the budget and moves the cursor
 * by its Base64 length. Cards must therefore be built in the order their payloads are laid out in
 * the page's block.
 */
#include "html/card.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "display_text.h"
#include "html/base64.h"
#include "html/embedding.h"
#include "html/media_format.h"
#include "html/preview.h"
#include "html/text_preview.h"
#include "html/wav_facts.h"

using chunkfile::Record;
using chunkfile::RecordKind;

namespace {

// Data records show this many bytes; pictures and sounds the browser is
// not given show fewer, enough to see what they are.
constexpr std::size_t kDataBytesShown = 256;
constexpr std::size_t kUnknownBytesShown = 64;

// One row of the card's field list: a name and its value in words.
struct Field {
  std::string_view name;
  std::string words;
  bool fromFile = false;  // a text from the file, shown as such
};

// Views the payload bytes as characters without copying them, so the view lasts only as long as
// the payload.
std::string_view textOf(chunkfile::Bytes bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// json.size() == 1 means only the opening '[' is written yet, so the first row gets no leading
// comma: {"offset","12"} gives [["offset","12"]].
std::string fieldsJson(const std::vector<Field>& fields) {
  std::string json = "[";
  for (const Field& f : fields) {
    json += (json.size() == 1 ? "[" : ",[") + jsonString(f.name) + "," + jsonString(f.words) +
            (f.fromFile ? ",\"text\"]" : "]");
  }
  return json + "]";
}

// The hex value, then ": " and the names of the known bits that are set, joined by ", ", or ":
// none set". Set bits missing from the table show only in the hex.
std::string flagWords(std::uint32_t flags) {
  std::string words;
  const std::pair<std::uint32_t, const char*> names[] = {
      {chunkfile::PROP_LAYERTYPE, "layer type"},
      {chunkfile::PROP_OPACITY, "opacity"},
      {chunkfile::PROP_COLORKEY, "colour key"},
  };
  for (const auto& [bit, name] : names) {
    if ((flags & bit) == 0) continue;
    words += words.empty() ? ": " : ", ";
    words += name;
  }
  return hexText(flags) + (words.empty() ? ": none set" : words);
}

// An empty name from layerTypeName marks a code it does not know, and such a code is reported as
// drawn like a normal layer.
std::string layerTypeWords(const chunkfile::PictureProperties& p) {
  if ((p.flags & chunkfile::PROP_LAYERTYPE) == 0) return "not set: normal";
  const std::string_view name = chunkfile::layerTypeName(p.layerType);
  if (name.empty()) return "unknown code " + std::to_string(p.layerType) + ": drawn as normal";
  return std::string(name) + ", drawn with the blend mode " + std::string(blendModeOf(p.layerType));
}

// The drawn value is added only when pictureLook gives a different opacity from the stored one.
std::string opacityWords(const chunkfile::PictureProperties& p, const PictureLook& look) {
  if ((p.flags & chunkfile::PROP_OPACITY) == 0) return "not set: opaque";
  std::string words = decimalText(p.opacity);
  if (look.opacity != p.opacity) words += ", drawn at " + decimalText(look.opacity);
  return words;
}

// Shows the raw key in hex, but the colour from the look's components.
std::string colorKeyWords(const chunkfile::PictureProperties& p, const PictureLook& look) {
  if (!look.keyed) return "not set: no colour is transparent";
  char colour[8];
  (void)std::snprintf(colour, sizeof colour, "#%02x%02x%02x", look.keyRed, look.keyGreen,
                      look.keyBlue);  // fits
  return hexText(p.colorKey) + ": pixels of the colour " + colour + " are transparent";
}

// A value of 0 gives "no" plus ifNot, 1 gives "yes" plus ifSet, and any other value, such as 3,
// gives "yes (3)" plus ifSet.
std::string yesNoWords(std::uint32_t value, std::string_view ifSet, std::string_view ifNot) {
  if (value == 0) return "no" + std::string(ifNot);
  return (value == 1 ? std::string("yes") : "yes (" + std::to_string(value) + ")") +
         std::string(ifSet);
}

std::string volumeWords(const chunkfile::WaveProperties& w, const SoundLook& look) {
  std::string words = decimalText(w.volume);
  if (look.volume != w.volume) words += ", played at " + decimalText(look.volume);
  return words;
}

std::string balanceWords(const chunkfile::WaveProperties& w, const SoundLook& look) {
  std::string words = decimalText(w.balance);
  words += look.pan < 0 ? ": to the left" : look.pan > 0 ? ": to the right" : ": centred";
  if (look.pan != w.balance) words += ", played at " + decimalText(look.pan);
  return words;
}

// Offset, path and size come first for every kind, then the fields of the record's kind. The sound
// facts are parsed only when the format is named WAV.
std::vector<Field> fieldsOf(const Record& r, const MediaFormat& format) {
  std::vector<Field> fields = {
      {"offset", std::to_string(r.offset)},
      {"path", terminalText(r.path), true},
      {"size", byteCountText(r.payload.size())},
  };
  if (r.kind == RecordKind::Picture) {
    const PictureLook look = pictureLook(r.picture);
    fields.push_back({"flags", flagWords(r.picture.flags)});
    fields.push_back({"layer type", layerTypeWords(r.picture)});
    fields.push_back({"opacity", opacityWords(r.picture, look)});
    fields.push_back({"colour key", colorKeyWords(r.picture, look)});
    fields.push_back({"system memory", yesNoWords(r.picture.sysMem, "", "")});
  } else if (r.kind == RecordKind::Wave) {
    const SoundLook look = soundLook(r.wave);
    if (format.name == "WAV") fields.push_back({"sound", wavFacts(r.payload)});
    fields.push_back({"volume", volumeWords(r.wave, look)});
    fields.push_back({"balance", balanceWords(r.wave, look)});
    fields.push_back({"loop", yesNoWords(r.wave.loop, ": plays in a loop", ": plays once")});
  } else {
    fields.push_back({"properties", "none"});
  }
  return fields;
}

// The first `shown` bytes in hex, and a note when that is not all of them.
std::string hexJson(chunkfile::Bytes payload, std::size_t shown) {
  // Taking the smaller of the two sizes keeps a short payload from being read past its end.
  const chunkfile::Bytes part = payload.first(std::min(shown, payload.size()));
  std::string json = ",\"hex\":" + jsonString(hexDump(textOf(part)));
  if (part.size() < payload.size()) {
    json += ",\"hexNote\":" + jsonString("The first " + std::to_string(part.size()) + " of " +
                                         std::to_string(payload.size()) + " bytes.");
  }
  return json;
}

// The text of a data record: at most kTextShown bytes, cut where a
// character starts; JSON laid out when it is whole.
std::string textJson(chunkfile::Bytes payload) {
  std::string_view text = textOf(payload);
  std::string json;
  // A truncated text is never tried as JSON, since it would not parse whole.
  if (text.size() > kTextShown) {
    std::size_t cut = kTextShown;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text = text.substr(0, cut);
    json = ",\"textNote\":" + jsonString("The first " + std::to_string(cut) + " of " +
                                         std::to_string(payload.size()) + " bytes.");
  } else if (const std::optional<std::string> pretty = prettyJson(text)) {
    return ",\"format\":\"JSON\",\"json\":true,\"text\":" + jsonString(*pretty);
  }
  return ",\"format\":\"text\"" + json + ",\"text\":" + jsonString(text);
}

std::string note(std::string_view words) {
  return ",\"note\":" + jsonString(words);
}

// The "preview" member and what goes with it.
std::string previewJson(const Record& r, const MediaFormat& format, PreviewBudget& budget,
                        PayloadCursor& cursor) {
  // Filled by embeddingOf only when a limit is hit, and then quoted in the OverLimit note.
  std::string why;
  switch (embeddingOf(r, budget, why)) {
    case Embedding::Media: {
      // The payload's slot in the block is its Base64 length. A 10-byte payload at cursor 0 gives
      // "payload":[0,16] and leaves the cursor at 16 for the next embedded payload.
      const std::uint64_t length = base64Length(r.payload.size());
      std::string json = "\"preview\":\"pending\"," + mediaSettingsJson(r, format) +
                         ",\"payload\":[" + std::to_string(cursor.at) + "," +
                         std::to_string(length) + "]";
      cursor.at += length;
      return json;
    }
    case Embedding::Text:
      return "\"preview\":\"text\"" + textJson(r.payload) + hexJson(r.payload, kDataBytesShown);
    case Embedding::NotDecodable:
      return "\"preview\":\"not-decodable\"" +
             note("A " + std::string(format.name) +
                  " file: browsers cannot decode this format, so it is not drawn.");
    case Embedding::Unknown: {
      const std::string_view what = r.kind == RecordKind::Picture
                                        ? "Not a picture format a browser decodes (PNG, JPEG, GIF, "
                                          "WebP, BMP, TGA, DDS): not drawn."
                                        : "Not a sound format a browser plays (WAV, OGG, MP3, "
                                          "FLAC): not played.";
      // Only the first 64 bytes are shown, enough to recognise the data.
      return "\"preview\":\"unknown\"" + note(what) + hexJson(r.payload, kUnknownBytesShown);
    }
    case Embedding::OverLimit:
      return "\"preview\":\"not-embedded\"" + note("Not embedded: " + why + ".") +
             (r.kind == RecordKind::Data ? hexJson(r.payload, kDataBytesShown) : "");
    // Falls out of the switch to the byte view below.
    case Embedding::Bytes: break;
  }
  // An empty payload has nothing to dump, so only a note is given.
  if (r.payload.empty()) return "\"preview\":\"bytes\"" + note("No bytes.");
  return "\"preview\":\"bytes\"" + hexJson(r.payload, kDataBytesShown);
}

std::string marksJson(const std::vector<std::string>& marks) {
  std::string json = "[";
  // The first mark gets no leading comma.
  for (const std::string& mark : marks) json += (json.size() == 1 ? "" : ",") + jsonString(mark);
  return json + "]";
}

}  // namespace

std::string cardJson(const Record& r, PreviewBudget& budget, const RecordMarks& marks,
                     PayloadCursor& cursor) {
  // embeddingOf finds the format again on its own, so this value serves only the fields and the
  // "format" member.
  const MediaFormat format = mediaFormatOf(r.payload, r.path);
  std::string json = "{\"index\":" + std::to_string(r.index) +
                     ",\"kind\":" + jsonString(chunkfile::kindName(r.kind)) +
                     ",\"id\":" + jsonString(terminalText(r.id)) +
                     ",\"path\":" + jsonString(terminalText(r.path)) +
                     ",\"fields\":" + fieldsJson(fieldsOf(r, format)) +
                     ",\"marks\":" + marksJson(marks.of(r)) + ",";
  // A text's format ("JSON", "text") comes with its preview.
  if (r.kind != RecordKind::Data) json += "\"format\":" + jsonString(format.name) + ",";
  // The preview comes last because it is the step that takes from the budget and moves the cursor.
  return json + previewJson(r, format, budget, cursor) + "}";
}
