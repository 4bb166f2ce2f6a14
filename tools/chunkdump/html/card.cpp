#include "html/card.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "display_text.h"
#include "html/embedding.h"
#include "html/preview.h"
#include "html/text.h"

using chunkfile::Record;
using chunkfile::RecordKind;

namespace {

// Data records show this many bytes; pictures and sounds the browser is
// not given show fewer, enough to see what they are.
constexpr std::size_t kDataBytesShown = 256;
constexpr std::size_t kUnknownBytesShown = 64;

struct Field {
  std::string_view name;
  std::string html;
};

std::string_view textOf(chunkfile::Bytes bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string fieldList(const std::vector<Field>& fields) {
  std::string html = "<dl class=\"fields\">\n";
  for (const Field& f : fields) {
    html += "<dt>" + std::string(f.name) + "</dt><dd>" + f.html + "</dd>\n";
  }
  return html + "</dl>\n";
}

std::string shownText(std::string_view bytes) {
  return bytes.empty() ? "<span class=\"none\">(none)</span>"
                       : "<span class=\"text\">" + htmlText(bytes) + "</span>";
}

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

std::string layerTypeWords(const chunkfile::PictureProperties& p) {
  if ((p.flags & chunkfile::PROP_LAYERTYPE) == 0) return "not set: normal";
  const std::string_view name = chunkfile::layerTypeName(p.layerType);
  if (name.empty()) return "unknown code " + std::to_string(p.layerType) + ": drawn as normal";
  return std::string(name) + ", drawn with the blend mode " + std::string(blendModeOf(p.layerType));
}

std::string opacityWords(const chunkfile::PictureProperties& p, const PictureLook& look) {
  if ((p.flags & chunkfile::PROP_OPACITY) == 0) return "not set: opaque";
  std::string words = decimalText(p.opacity);
  if (look.opacity != p.opacity) words += ", drawn at " + decimalText(look.opacity);
  return words;
}

std::string colorKeyWords(const chunkfile::PictureProperties& p, const PictureLook& look) {
  if (!look.keyed) return "not set: no colour is transparent";
  char colour[8];
  (void)std::snprintf(colour, sizeof colour, "#%02x%02x%02x", look.keyRed, look.keyGreen,
                      look.keyBlue);  // fits
  return hexText(p.colorKey) + ": pixels of the colour " + colour + " are transparent";
}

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

std::vector<Field> fieldsOf(const Record& r) {
  std::vector<Field> fields = {
      {"offset", std::to_string(r.offset)},
      {"path", shownText(r.path)},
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
    fields.push_back({"volume", volumeWords(r.wave, look)});
    fields.push_back({"balance", balanceWords(r.wave, look)});
    fields.push_back({"loop", yesNoWords(r.wave.loop, ": plays in a loop", ": plays once")});
  } else {
    fields.push_back({"properties", "none"});
  }
  return fields;
}

struct Preview {
  std::string_view state;
  std::string html;
};

Preview bytesPreview(std::string_view state, std::string_view note, chunkfile::Bytes payload,
                     std::size_t shown) {
  std::string html;
  if (!note.empty()) html = "<p class=\"note\">" + std::string(note) + "</p>";
  if (payload.empty()) return {state, html + "<p class=\"note\">No bytes.</p>"};
  const chunkfile::Bytes part = payload.first(std::min(shown, payload.size()));
  html += "<pre class=\"hex\">" + htmlEscape(hexDump(textOf(part))) + "</pre>";
  if (part.size() < payload.size()) {
    html += "<p class=\"note\">The first " + std::to_string(part.size()) + " of " +
            std::to_string(payload.size()) + " bytes.</p>";
  }
  return {state, html};
}

Preview previewOf(const Record& r, PreviewBudget& budget) {
  std::string why;
  switch (embeddingOf(r, budget, why)) {
    case Embedding::Embedded:
      return {"pending", r.kind == RecordKind::Picture
                             ? "<p class=\"note\">Drawn when the card comes into view.</p>"
                             : "<p class=\"note\">Playable when the card comes into view.</p>"};
    case Embedding::NotBmp:
      return bytesPreview("not-bmp", "Not a BMP file (it does not start with \"BM\"): not drawn.",
                          r.payload, kUnknownBytesShown);
    case Embedding::NotWav:
      return bytesPreview("not-wav", "Not a WAV file (no RIFF WAVE header): not played.", r.payload,
                          kUnknownBytesShown);
    case Embedding::OverLimit:
      return {"not-embedded", "<p class=\"note\">Not embedded: " + htmlEscape(why) + ".</p>"};
    case Embedding::NotMedia: break;
  }
  return bytesPreview("bytes", "", r.payload, kDataBytesShown);
}

}  // namespace

std::string htmlCard(const Record& r, PreviewBudget& budget) {
  const Preview preview = previewOf(r, budget);
  const std::string_view kind = chunkfile::kindName(r.kind);
  const std::string index = std::to_string(r.index);
  std::string card = "<article class=\"card\" data-index=\"" + index + "\" data-kind=\"" +
                     std::string(kind) + "\" data-id=\"" + htmlText(r.id) + "\" data-preview=\"" +
                     std::string(preview.state) + "\">\n";
  card += "<h2><span class=\"index\">#" + index + "</span> <span class=\"kind\">" +
          std::string(kind) + "</span> " + shownText(r.id) + "</h2>\n";
  card += fieldList(fieldsOf(r));
  card += "<div class=\"preview\">" + preview.html + "</div>\n</article>\n";
  return card;
}
