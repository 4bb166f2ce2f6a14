// Which payloads the HTML page embeds for its script to draw or play, and
// the JSON that carries each one with the settings the script applies.
#pragma once

#include <string>

#include "chunkfile/record_reader.h"
#include "html/preview_budget.h"

enum class Embedding {
  Embedded,   // a BMP picture or a WAV sound, within the limits
  NotBmp,     // a picture the browser is not given
  NotWav,     // a sound the browser is not given
  OverLimit,  // over a preview limit; `why` says which
  NotMedia,   // a data record: nothing to draw or play
};

// Decides for one record. Records are decided in file order, each with the
// budget as the records before it left it: an embedded payload's bytes are
// taken from it.
Embedding embeddingOf(const chunkfile::Record& record, PreviewBudget& budget, std::string& why);

// An embedded record as a JSON object: the settings that preview.h decides
// and the payload in Base64, as in
// {"colorKey":[255,0,255],"opacity":0.5,"blend":"plus-lighter","payload":"Qk02..."}
// or {"volume":0.8,"pan":0.25,"loop":true,"payload":"UklG..."}.
std::string payloadJson(const chunkfile::Record& record);
