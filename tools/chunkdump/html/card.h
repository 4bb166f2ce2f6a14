// One record of the HTML page, as the JSON from which the page's script
// builds its card when it comes into view.
#pragma once

#include <cstdint>
#include <string>

#include "chunkfile/record_reader.h"
#include "html/marks.h"
#include "html/preview_budget.h"

// Where the next embedded payload starts in the page's block of payloads:
// their Base64 texts one after the other.
struct PayloadCursor {
  std::uint64_t at = 0;
};

// The record as one JSON object: "index", "kind" ("picture", "wave" or
// "data"), "id" and "path" (as terminalText shows them), "format" ("PNG",
// "WAV", "JSON", "text", or ""), "fields" (the card's fields in words, as
// [name, words] or [name, words, "text"] for a text from the file), "marks"
// (what looks wrong, see marks.h) and "preview", which says what the card
// shows: "pending" (the script draws or plays the payload at
// "payload":[start, length] in the block, with the settings of
// mediaSettingsJson, then sets "shown" or "failed"), "text" ("text", with
// "json":true when it is JSON laid out, beside "hex"), "bytes" (the first
// bytes in "hex"), "not-decodable" (a picture format the browser cannot
// decode, said in "note"), "unknown" (a picture or sound in no format the
// browser takes: "note" and the first bytes in "hex") or "not-embedded"
// (over a preview limit: "note" says which). Decided with `budget` as
// embeddingOf decides; an embedded payload moves `cursor` past it.
std::string cardJson(const chunkfile::Record& record, PreviewBudget& budget,
                     const RecordMarks& marks, PayloadCursor& cursor);
