// What the HTML page embeds of each payload for its script to draw, play or
// show, and the JSON settings the script applies to a picture or a sound.
#pragma once

#include <cstddef>
#include <string>

#include "chunkfile/record_reader.h"
#include "html/media_format.h"
#include "html/preview_budget.h"

enum class Embedding {
  Media,         // a picture or sound the browser takes, within the limits
  Text,          // a data record that is text, within the limits
  NotDecodable,  // a picture format the browser cannot decode (TGA, DDS)
  Unknown,       // a picture or sound in no format the browser takes
  OverLimit,     // over a preview limit; `why` says which
  Bytes,         // a data record that is no text: its first bytes
};

// Data records show this much of their text at most.
inline constexpr std::size_t kTextShown = std::size_t{64} * 1024;

// Decides for one record. Records are decided in file order, each with the
// budget as the records before it left it: embedded bytes (a payload, or
// the text shown) are taken from it.
Embedding embeddingOf(const chunkfile::Record& record, PreviewBudget& budget, std::string& why);

// The settings the script applies, as JSON members: for a picture
// "draw":{"type":"image/png","colorKey":[255,0,255],"opacity":0.5,"blend":"plus-lighter"},
// for a sound "play":{"type":"audio/wav","volume":0.8,"pan":0.25,"loop":true}.
std::string mediaSettingsJson(const chunkfile::Record& record, const MediaFormat& format);
