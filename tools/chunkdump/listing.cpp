/*
 * Lists a chunk file's records on the console, as a table of seven columns or as one JSON
 * document. Both walk the file with a RecordReader until next() returns false, and only then ask
 * failed(), so the records before a malformed one are shown before its error is reported. The
 * table is gathered whole and printed after the walk, since each column's width depends on every
 * row; the JSON is written a record at a time. Texts from the file go through terminalText for the
 * table and jsonString for JSON, with their bytes in hex beside any that is not well-formed UTF-8.
 */
#include "listing.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "console/counted.h"
#include "display_text.h"
#include "report.h"

using chunkfile::Record;
using chunkfile::RecordKind;

namespace {

// The header row in listRecords and kRightAligned each hold one entry for each of these columns;
// index, offset and size are the right-aligned ones.
constexpr std::size_t kColumns = 7;
using Row = std::array<std::string, kColumns>;
// Numbers are aligned to the right, texts to the left.
constexpr std::array<bool, kColumns> kRightAligned = {true, true, false, true, false, false, false};

// A layer code with no name shows as its number.
std::string layerTypeText(std::uint32_t code) {
  const std::string_view name = chunkfile::layerTypeName(code);
  return name.empty() ? std::to_string(code) : std::string(name);
}

std::string propertyText(const Record& r) {
  switch (r.kind) {
    case RecordKind::Picture:
      return "flags=" + hexText(r.picture.flags) + " layer=" + layerTypeText(r.picture.layerType) +
             " opacity=" + decimalText(r.picture.opacity) +
             " colorkey=" + hexText(r.picture.colorKey) +
             " sysmem=" + std::to_string(r.picture.sysMem);
    case RecordKind::Wave:
      return "volume=" + decimalText(r.wave.volume) + " balance=" + decimalText(r.wave.balance) +
             " loop=" + std::to_string(r.wave.loop);
    case RecordKind::Data: break;
  }
  return "";
}

// Two passes: first each column's width is its widest cell by displayWidth, header included, then
// every cell is padded to that width, so the subtraction below never goes below zero.
void printTable(Console& console, const std::vector<Row>& rows) {
  std::array<std::size_t, kColumns> widths{};
  for (const Row& row : rows) {
    for (std::size_t c = 0; c < kColumns; ++c)
      widths[c] = std::max(widths[c], displayWidth(row[c]));
  }
  for (const Row& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < kColumns; ++c) {
      if (c > 0) line.append("  ");
      // With a width of 5, the cell "12" gets three spaces before it in a right-aligned column and
      // after it in a left-aligned one.
      const std::string padding(widths[c] - displayWidth(row[c]), ' ');
      line.append(kRightAligned[c] ? padding + row[c] : row[c] + padding);
    }
    // Left-aligned last columns, such as an empty properties cell, would leave spaces at the end
    // of the line.
    line.erase(line.find_last_not_of(' ') + 1);
    line.push_back('\n');
    console.out(line);
  }
}

// Raw numbers rather than the table's hex: a layer type without a name gives null for
// layerTypeName, and a data record has null properties.
std::string jsonProperties(const Record& r) {
  switch (r.kind) {
    case RecordKind::Picture: {
      const std::string_view layerName = chunkfile::layerTypeName(r.picture.layerType);
      return "{\"flags\": " + std::to_string(r.picture.flags) +
             ", \"layerType\": " + std::to_string(r.picture.layerType) +
             ", \"layerTypeName\": " + (layerName.empty() ? "null" : jsonString(layerName)) +
             ", \"opacity\": " + jsonNumber(r.picture.opacity) +
             ", \"colorKey\": " + std::to_string(r.picture.colorKey) +
             ", \"sysMem\": " + std::to_string(r.picture.sysMem) + "}";
    }
    case RecordKind::Wave:
      return "{\"volume\": " + jsonNumber(r.wave.volume) +
             ", \"balance\": " + jsonNumber(r.wave.balance) +
             ", \"loop\": " + std::to_string(r.wave.loop) + "}";
    case RecordKind::Data: break;
  }
  return "null";
}

// `"key": "text"`, followed by `, "keyHex": "..."` with the exact bytes when
// the text is not UTF-8 and so cannot pass through JSON unchanged.
std::string jsonTextMember(std::string_view key, std::string_view bytes) {
  std::string member = jsonString(key) + ": " + jsonString(bytes);
  // jsonString cannot carry stray bytes through, so the hex member keeps them exactly; for the key
  // "id" it is "idHex".
  if (!isWellFormedUtf8(bytes)) {
    member += ", \"" + std::string(key) + "Hex\": \"" + hexString(bytes) + "\"";
  }
  return member;
}

std::string jsonRecord(const Record& r) {
  return "{\"index\": " + std::to_string(r.index) + ", \"offset\": " + std::to_string(r.offset) +
         ", \"kind\": " + jsonString(chunkfile::kindName(r.kind)) +
         ", \"length\": " + std::to_string(r.length) + ", " + jsonTextMember("id", r.id) + ", " +
         jsonTextMember("path", r.path) +
         ", \"payloadOffset\": " + std::to_string(r.payloadOffset) +
         ", \"payloadSize\": " + std::to_string(r.payload.size()) +
         ", \"properties\": " + jsonProperties(r) + "}";
}

std::string jsonError(const chunkfile::ReadError& e) {
  // An error not tied to a record gives null there.
  return "{\"record\": " + (e.atRecord ? std::to_string(e.record) : std::string("null")) +
         ", \"offset\": " + std::to_string(e.offset) + ", \"message\": " + jsonString(e.message()) +
         "}";
}

}  // namespace

int listRecords(Console& console, std::string_view name, chunkfile::Bytes file) {
  // The header is the first row, so more than one row means at least one record was read.
  std::vector<Row> rows = {{"index", "offset", "kind", "size", "id", "path", "properties"}};
  std::uint64_t payloadBytes = 0;
  chunkfile::RecordReader reader(file);
  // One Record is filled again by each call to next().
  for (Record r; reader.next(r);) {
    payloadBytes += r.payload.size();
    rows.push_back({std::to_string(r.index), std::to_string(r.offset),
                    std::string(chunkfile::kindName(r.kind)), std::to_string(r.payload.size()),
                    terminalText(r.id), terminalText(r.path), propertyText(r)});
  }
  if (rows.size() > 1) printTable(console, rows);
  if (reader.failed()) {
    reportFileError(console, name, reader.error().message());
    return 1;
  }
  // The summary is printed only when the whole file was read.
  console.out(counted(reader.count(), "record", "records") + ", " +
              counted(payloadBytes, "payload byte", "payload bytes") + ", " +
              counted(file.size(), "byte", "bytes") + " in all\n");
  return 0;
}

int listRecordsAsJson(Console& console, std::string_view name, chunkfile::Bytes file) {
  console.out("{\n  " + jsonTextMember("file", name) +
              ",\n  \"size\": " + std::to_string(file.size()) + ",\n  \"records\": [");
  chunkfile::RecordReader reader(file);
  for (Record r; reader.next(r);) {
    // A record with index 0 goes without a leading comma; each later one is separated from the one
    // before.
    console.out((r.index == 0 ? "\n    " : ",\n    ") + jsonRecord(r));
  }
  // With no records the array closes as "[]" on the line it opened.
  console.out(reader.count() == 0 ? "],\n" : "\n  ],\n");
  if (!reader.failed()) {
    console.out("  \"error\": null\n}\n");
    return 0;
  }
  // The error goes both into the JSON on standard output and, as a line, on standard error.
  console.out("  \"error\": " + jsonError(reader.error()) + "\n}\n");
  reportFileError(console, name, reader.error().message());
  return 1;
}
