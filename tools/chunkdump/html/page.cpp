#include "html/page.h"

#include "display_text.h"
#include "html/base64.h"
#include "html/card.h"
#include "html/embedding.h"
#include "html/page_assets.h"
#include "html/sha256.h"
#include "html/text.h"

namespace {

// What the page says at its top, from a walk over the whole file.
struct FileSummary {
  std::size_t records = 0;
  std::uint64_t payloadBytes = 0;
  bool damaged = false;
  chunkfile::ReadError error;
};

FileSummary summarize(chunkfile::Bytes file) {
  FileSummary summary;
  chunkfile::RecordReader reader(file);
  for (chunkfile::Record r; reader.next(r);) summary.payloadBytes += r.payload.size();
  summary.records = reader.count();
  summary.damaged = reader.failed();
  if (summary.damaged) summary.error = reader.error();
  return summary;
}

std::string hashSource(std::string_view text) {
  const Sha256Digest digest = sha256(text);
  std::string source = "'sha256-";
  appendBase64(source, {reinterpret_cast<const char*>(digest.data()), digest.size()});
  return source + "'";
}

std::string head(std::string_view name) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
         pageSecurityPolicy() +
         "\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<title>" +
         htmlText(name) + " \xe2\x80\x94 chunkdump</title>\n<style>" + std::string(pageStyle()) +
         "</style>\n</head>\n<body>\n";
}

std::string summarySection(std::string_view name, chunkfile::Bytes file, const FileSummary& s) {
  const std::string status =
      s.damaged ? "<span class=\"status-damaged\">damaged: " + htmlEscape(s.error.message()) +
                      "</span> (what comes before the damage is shown)"
                : "<span class=\"status-ok\">well formed</span>";
  return "<div class=\"top\">\n<header class=\"summary\" data-records=\"" +
         std::to_string(s.records) + "\" data-status=\"" + (s.damaged ? "damaged" : "ok") +
         "\">\n<h1 class=\"text\">" + htmlText(name) +
         "</h1>\n<dl class=\"fields\">\n"
         "<dt>size</dt><dd>" +
         std::to_string(file.size()) + (file.size() == 1 ? " byte" : " bytes") +
         "</dd>\n<dt>records</dt><dd>" + std::to_string(s.records) +
         "</dd>\n<dt>payload bytes</dt><dd>" + std::to_string(s.payloadBytes) +
         "</dd>\n<dt>status</dt><dd>" + status + "</dd>\n</dl>\n</header>\n";
}

std::string legend(const PreviewLimits& limits) {
  return "<section class=\"legend\">\n<h2>How records are shown</h2>\n<ul>\n"
         "<li>Pictures are drawn twice: on a checkerboard, with the colour key (when its flag is "
         "set, pixels of exactly that colour, read as 0xRRGGBB, become transparent) and the "
         "opacity (when its flag is set) applied; and over a scene, with the blend mode of the "
         "layer type (CSS mix-blend-mode): normal as normal, light as screen, dark as multiply, "
         "addition as plus-lighter (the colours add up). A picture is given to the browser when "
         "it is a BMP file.</li>\n"
         "<li>Sounds play at the record's volume, clamped to 0 to 1, and loop when it says so; "
         "its balance pans them left or right while they play. A sound is given to the browser "
         "when it is a WAV file.</li>\n"
         "<li>Data records show their first 256 bytes.</li>\n"
         "<li>A payload above " +
         byteCountText(limits.eachPayload) + ", or past " + byteCountText(limits.wholePage) +
         " of payloads for the whole page, is not embedded.</li>\n</ul>\n</section>\n</div>\n";
}

std::string damageSection(const chunkfile::ReadError& error) {
  std::string marks = error.atRecord ? " data-record=\"" + std::to_string(error.record) + "\"" : "";
  marks += " data-offset=\"" + std::to_string(error.offset) + "\"";
  return "<section class=\"damage\"" + marks + ">\n<h2>Damaged</h2>\n<p>" +
         htmlEscape(error.message()) +
         "</p>\n<p class=\"note\">Nothing after this point is read.</p>\n</section>\n";
}

// The embedded payloads by record index, in one JSON block after the cards:
// a browser's parser stops at the end of every script element, which for
// thousands of records costs more than their bytes do. The same decisions
// as the cards', from a budget that starts the same.
void writePayloads(chunkfile::Bytes file, const PreviewLimits& limits, const PageSink& sink) {
  sink("<script type=\"application/json\" id=\"payloads\">{");
  PreviewBudget budget(limits);
  chunkfile::RecordReader reader(file);
  const char* separator = "\n";
  for (chunkfile::Record r; reader.next(r);) {
    std::string why;
    if (embeddingOf(r, budget, why) != Embedding::Embedded) continue;
    sink(
        jsonForScriptBlock(separator + jsonString(std::to_string(r.index)) + ":" + payloadJson(r)));
    separator = ",\n";
  }
  sink("\n}</script>\n");
}

std::string tail(const PreviewBudget& budget) {
  std::string footer;
  if (budget.leftOut() > 0) {
    footer = "<footer class=\"legend\">" + std::to_string(budget.leftOut()) +
             (budget.leftOut() == 1 ? " payload is" : " payloads are") +
             " not embedded: over the preview limits.</footer>\n";
  }
  return footer + "<script>" + std::string(pageScript()) + "</script>\n</body>\n</html>\n";
}

}  // namespace

std::string pageSecurityPolicy() {
  return "default-src 'none'; script-src " + hashSource(pageScript()) + "; style-src " +
         hashSource(pageStyle()) + "; media-src blob:; base-uri 'none'; form-action 'none'";
}

bool writeHtmlPage(std::string_view name, chunkfile::Bytes file, const PreviewLimits& limits,
                   const PageSink& sink, chunkfile::ReadError& damage) {
  const FileSummary summary = summarize(file);
  sink(head(name) + summarySection(name, file, summary) + legend(limits) +
       "<main class=\"cards\">\n");
  PreviewBudget budget(limits);
  chunkfile::RecordReader reader(file);
  for (chunkfile::Record r; reader.next(r);) sink(htmlCard(r, budget));
  sink("</main>\n");
  if (summary.damaged) sink(damageSection(summary.error));
  writePayloads(file, limits, sink);
  sink(tail(budget));
  if (summary.damaged) damage = summary.error;
  return !summary.damaged;
}
