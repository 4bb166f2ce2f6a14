/*
 * Builds the HTML page in one pass over its parts, pushing each piece into the sink as soon as it
 * is made. summarize first walks every record to gather the counts, the format names and the
 * RecordMarks. Then a static head, summary, legend and search bar are written, and the damage
 * notice if there is one. writeCards and writePayloads each walk the file again with their own
 * reader and a fresh budget. Those two walks must make identical embedding decisions, because the
 * cards locate their payloads by position in the payloads block. The budget from the second walk
 * supplies the footer's count of payloads left out.
 */
#include "html/page.h"

#include <array>
#include <map>

#include "display_text.h"
#include "html/base64.h"
#include "html/card.h"
#include "html/embedding.h"
#include "html/marks.h"
#include "html/media_format.h"
#include "html/page_assets.h"
#include "html/sha256.h"
#include "html/text.h"
#include "html/text_preview.h"

using chunkfile::RecordKind;

namespace {

// How many records of one kind, and in which formats.
struct KindCount {
  std::size_t records = 0;
  std::uint64_t bytes = 0;
  // Keyed by format name; std::map keeps the names sorted, which sets their order in the kinds
  // table.
  std::map<std::string, std::size_t> formats;
};

// What the page says at its top, from a walk over the whole file.
struct FileSummary {
  std::size_t records = 0;
  std::uint64_t payloadBytes = 0;
  std::array<KindCount, 3> kinds;  // picture, wave, data
  // Filled during the summary walk because a carried mark needs the records before it, so it must
  // be complete before any card is written.
  RecordMarks marks;
  bool damaged = false;
  // Meaningful only when `damaged` is set; otherwise left default.
  chunkfile::ReadError error;
};

std::string formatName(const chunkfile::Record& r) {
  if (r.kind != RecordKind::Data) {
    // Pictures and waves are named by their bytes (and path, for TGA); an unrecognised payload
    // counts as "other".
    const std::string_view name = mediaFormatOf(r.payload, r.path).name;
    return name.empty() ? "other" : std::string(name);
  }
  const std::string_view text(reinterpret_cast<const char*>(r.payload.data()), r.payload.size());
  if (!isText(text)) return "binary";
  // A data record is "JSON" only when it is text no longer than kTextShown and prettyJson accepts
  // it; longer text stays "text" without being parsed.
  return text.size() <= kTextShown && prettyJson(text) ? "JSON" : "text";
}

std::size_t kindSlot(RecordKind kind) {
  // Any kind other than picture or wave falls into the data slot, index 2.
  return kind == RecordKind::Picture ? 0 : kind == RecordKind::Wave ? 1 : 2;
}

FileSummary summarize(chunkfile::Bytes file) {
  FileSummary summary;
  chunkfile::RecordReader reader(file);
  // Stops at the end of the file or at the first damage; the records read before the damage are
  // still counted.
  for (chunkfile::Record r; reader.next(r);) {
    summary.payloadBytes += r.payload.size();
    KindCount& kind = summary.kinds[kindSlot(r.kind)];
    ++kind.records;
    kind.bytes += r.payload.size();
    ++kind.formats[formatName(r)];
    summary.marks.add(r);
  }
  // The total comes from the reader rather than from summing the kinds, though every record read
  // also lands in one kind.
  summary.records = reader.count();
  summary.damaged = reader.failed();
  if (summary.damaged) summary.error = reader.error();
  return summary;
}

std::string hashSource(std::string_view text) {
  const Sha256Digest digest = sha256(text);
  // The source has the form a Content-Security-Policy expects: 'sha256-' followed by the Base64
  // digest, in single quotes.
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

// One button per kind and per mark that fills the search box; the formats
// of each kind beside it.
std::string kindTable(const FileSummary& s) {
  const char* names[] = {"picture", "wave", "data"};
  std::string rows;
  for (std::size_t k = 0; k < s.kinds.size(); ++k) {
    const KindCount& kind = s.kinds[k];
    // Kinds with no records get no row, and with no records at all the table is omitted entirely.
    if (kind.records == 0) continue;
    std::string formats;
    for (const auto& [format, n] : kind.formats) {
      // A comma goes before every entry but the first, for example "PNG 3, other 1".
      formats += (formats.empty() ? "" : ", ") + format + " " + std::to_string(n);
    }
    rows += "<tr data-kind=\"" + std::string(names[k]) + "\"><th><button type=\"button\" " +
            "data-filter=\"" + names[k] + "\">" + names[k] + "</button></th><td>" +
            std::to_string(kind.records) + "</td><td>" + byteCountText(kind.bytes) + "</td><td>" +
            formats + "</td></tr>\n";
  }
  return rows.empty() ? "" : "<table class=\"kinds\">\n" + rows + "</table>\n";
}

std::string markCounts(const MarkCounts& counts) {
  // The labels are the same words that the strings from RecordMarks::of start with, so a button
  // filters on exactly its mark.
  const std::pair<const char*, std::size_t> marks[] = {
      {"invisible", counts.invisible},
      {"duplicated id", counts.duplicated},
      {"carried", counts.carried},
  };
  std::string items;
  for (const auto& [mark, n] : marks) {
    // Marks nobody has are left out; when all three are zero, a note stands in for the list.
    if (n == 0) continue;
    items += "<li><button type=\"button\" data-filter=\"" + std::string(mark) + "\">" + mark +
             "</button> " + std::to_string(n) + "</li>";
  }
  return items.empty() ? "<p class=\"note\">No invisible picture, duplicated id or carried "
                         "property.</p>\n"
                       : "<ul class=\"mark-counts\">" + items + "</ul>\n";
}

std::string summarySection(std::string_view name, chunkfile::Bytes file, const FileSummary& s) {
  // The error message is escaped with htmlEscape, not htmlText, since it is the reader's own text
  // rather than raw bytes from the file.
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
         "</dd>\n<dt>status</dt><dd>" + status + "</dd>\n</dl>\n" + kindTable(s) +
         markCounts(s.marks.counts()) + "</header>\n";
}

std::string legend(const PreviewLimits& limits) {
  return "<section class=\"legend\">\n<h2>How records are shown</h2>\n<ul>\n"
         "<li>Pictures in PNG, JPEG, GIF, WebP or BMP are drawn twice: on a checkerboard, with "
         "the colour key (when its flag is set, pixels of exactly that colour, read as 0xRRGGBB, "
         "become transparent) and the opacity (when its flag is set) applied; and over a scene, "
         "with the blend mode of the layer type (CSS mix-blend-mode): normal as normal, light as "
         "screen, dark as multiply, addition as plus-lighter (the colours add up). TGA and DDS "
         "are named, not drawn.</li>\n"
         "<li>Sounds in WAV, OGG, MP3 or FLAC play where the browser can, at the record's "
         "volume, clamped to 0 to 1, and loop when it says so; its balance pans them left or "
         "right while they play. A WAV file's length, rate, channels and sample size are given "
         "without playing it.</li>\n"
         "<li>Data records that are UTF-8 text show it, JSON laid out, beside the first 256 "
         "bytes in hex; other data shows its first 256 bytes.</li>\n"
         "<li>Marked: a picture that is invisible, an id that more than one record has, a "
         "property whose bytes a record of the other kind wrote (carried), a colour key that no "
         "pixel has.</li>\n"
         "<li>A payload above " +
         byteCountText(limits.eachPayload) + ", or past " + byteCountText(limits.wholePage) +
         " of payloads for the whole page, is not embedded. Cards are made as they come into "
         "view.</li>\n</ul>\n</section>\n</div>\n";
}

std::string searchBar(std::size_t records) {
  return "<div class=\"search\" role=\"search\">\n"
         "<input type=\"search\" id=\"filter\" placeholder=\"Filter by id, path or kind\" "
         "aria-label=\"Filter the records by id, path or kind\" autocomplete=\"off\">\n"
         "<label><input type=\"checkbox\" id=\"marked-only\"> only marked records</label>\n"
         "<output id=\"shown\" for=\"filter\">" +
         std::to_string(records) + (records == 1 ? " record" : " records") +
         "</output>\n</div>\n"
         "<noscript><p class=\"note\">The cards are made by the page's script: allow it to see "
         "them.</p></noscript>\n";
}

std::string damageSection(const chunkfile::ReadError& error) {
  // The record number is given only when the damage belongs to a record; the byte offset is always
  // given.
  std::string marks = error.atRecord ? " data-record=\"" + std::to_string(error.record) + "\"" : "";
  marks += " data-offset=\"" + std::to_string(error.offset) + "\"";
  return "<section class=\"damage\"" + marks + ">\n<h2>Damaged</h2>\n<p>" +
         htmlEscape(error.message()) +
         "</p>\n<p class=\"note\">Nothing after this point is read.</p>\n</section>\n";
}

// The cards as JSON, one record a line, in one block: a browser's parser
// stops at the end of every script element, which for thousands of records
// costs more than their bytes do.
void writeCards(chunkfile::Bytes file, const PreviewLimits& limits, const RecordMarks& marks,
                const PageSink& sink) {
  sink("<script type=\"application/json\" id=\"records\">[");
  PreviewBudget budget(limits);
  PayloadCursor cursor;
  chunkfile::RecordReader reader(file);
  for (chunkfile::Record r; reader.next(r);) {
    // Record 0 gets no leading comma, so the array is valid JSON. A file with no readable record
    // yields "[\n]". Each piece goes through jsonForScriptBlock, so no '<' from the file can end
    // the block early.
    sink(jsonForScriptBlock((r.index == 0 ? "\n" : ",\n") + cardJson(r, budget, marks, cursor)));
  }
  sink("\n]</script>\n");
}

// The embedded payloads in Base64, one after another in file order, where
// the cards' "payload" members point: the same decisions as the cards',
// from a budget that starts the same. Base64 holds no '<'.
PreviewBudget writePayloads(chunkfile::Bytes file, const PreviewLimits& limits,
                            const PageSink& sink) {
  sink("<script type=\"text/plain\" id=\"payloads\">");
  PreviewBudget budget(limits);
  chunkfile::RecordReader reader(file);
  for (chunkfile::Record r; reader.next(r);) {
    std::string why;
    // Only payloads whose embedding is Media are written. Because this budget starts from the same
    // limits and sees the same records in the same order as the cards' budget, each decision here
    // matches the one made for that card.
    if (embeddingOf(r, budget, why) != Embedding::Media) continue;
    sink(base64({reinterpret_cast<const char*>(r.payload.data()), r.payload.size()}));
  }
  sink("</script>\n");
  return budget;
}

std::string tail(const PreviewBudget& budget) {
  std::string footer;
  // The footer appears only when at least one payload was left out; with exactly one, the wording
  // is singular.
  if (budget.leftOut() > 0) {
    footer = "<footer class=\"legend\">" + std::to_string(budget.leftOut()) +
             (budget.leftOut() == 1 ? " payload is" : " payloads are") +
             " not embedded: over the preview limits.</footer>\n";
  }
  return footer + "<script>" + std::string(pageScript()) + "</script>\n</body>\n</html>\n";
}

}  // namespace

std::string pageSecurityPolicy() {
  // The hashes are computed from the exact bytes of the inline script and style, so a change to
  // either text changes its hash here as well. No other script, style or media source is allowed
  // besides blob: URLs.
  return "default-src 'none'; script-src " + hashSource(pageScript()) + "; style-src " +
         hashSource(pageStyle()) + "; media-src blob:; base-uri 'none'; form-action 'none'";
}

bool writeHtmlPage(std::string_view name, chunkfile::Bytes file, const PreviewLimits& limits,
                   const PageSink& sink, chunkfile::ReadError& damage) {
  // The file is read in full once before anything is written, because the summary and the marks
  // must be known up front.
  const FileSummary summary = summarize(file);
  sink(head(name) + summarySection(name, file, summary) + legend(limits) +
       searchBar(summary.records) + "<main class=\"cards\" id=\"cards\"></main>\n");
  // The damage notice goes before the cards script, and still inside the page, so it sits ahead of
  // the records block.
  if (summary.damaged) sink(damageSection(summary.error));
  writeCards(file, limits, summary.marks, sink);
  const PreviewBudget budget = writePayloads(file, limits, sink);
  sink(tail(budget));
  // `damage` is written only for a damaged file; otherwise the caller's value is left untouched.
  if (summary.damaged) damage = summary.error;
  return !summary.damaged;
}
