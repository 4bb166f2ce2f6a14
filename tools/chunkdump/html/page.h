// chunkdump --html: one self-contained page that shows a chunk file, its
// pictures drawn and its sounds playable, in any browser.
//
// The page loads nothing: its security policy allows no source at all but
// its own inline script and stylesheet (by their SHA-256) and the blob: URLs
// the script makes for sounds. Every text from the file is escaped, and the
// payloads reach the script as JSON inside one
// <script type="application/json" id="payloads">.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "chunkfile/record_reader.h"
#include "html/preview_budget.h"

// Takes the page piece by piece, so that it need not be whole in memory.
using PageSink = std::function<void(std::string_view)>;

// Writes the page of the chunk file `name` with the bytes `file`: a summary
// (<header class="summary"> with data-records and data-status, "ok" or
// "damaged"), a legend, one card per record (see html_card.h) and, for a
// damaged file, the damage after the records before it. Returns whether the
// file is well formed; if not, `damage` says where and why.
bool writeHtmlPage(std::string_view name, chunkfile::Bytes file, const PreviewLimits& limits,
                   const PageSink& sink, chunkfile::ReadError& damage);

// The page's Content-Security-Policy.
std::string pageSecurityPolicy();
