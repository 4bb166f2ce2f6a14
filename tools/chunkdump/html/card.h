// One record of the HTML page: a card with its fields, its properties in
// words and a preview of its payload.
#pragma once

#include <string>

#include "chunkfile/record_reader.h"
#include "html/preview_budget.h"

// The card's element is <article class="card"> with the marks tools and
// tests read: data-index, data-kind ("picture", "wave" or "data"), data-id
// (the id as htmlText shows it) and data-preview, which says what the
// preview holds: "pending" (the page's script draws or plays the embedded
// payload, and then sets "shown" or "failed"), "bytes" (the first bytes in
// hex), "not-bmp" and "not-wav" (a payload the browser is not given, with
// its first bytes) or "not-embedded" (over a preview limit). Whether the
// payload is embedded is decided by embeddingOf, with `budget`.
std::string htmlCard(const chunkfile::Record& record, PreviewBudget& budget);
