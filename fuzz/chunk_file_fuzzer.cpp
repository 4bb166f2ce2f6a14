// Fuzzes the chunk file reader with any bytes, as a damaged or hostile chunk
// file. The walk must read nothing outside the input (the sanitizers see to
// that: the input lies in an allocation of its own size), allocate nothing
// larger than the input (beyond the short text of an error), hand out
// records that lie back to back inside the input, and either reach the end
// exactly or stop with an error at the record where it stopped. The archive
// over the same bytes (its index, an archive set, the C interface) must
// answer as a naive search of the walk's records does, and keep to the same
// bound on allocations. chunkdump's listings and HTML page of the same
// bytes must keep to that outcome, their output free of raw control bytes
// and broken UTF-8, and the page must hold one card per record.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "allocation_watch.h"
#include "chunkfile/archive.h"
#include "chunkfile/archive_set.h"
#include "chunkfile/chunkfile.h"
#include "chunkfile/format.h"
#include "chunkfile/record_reader.h"
#include "display_text.h"
#include "html/page.h"
#include "listing.h"
#include "support/capturing_console.h"

namespace {

// An error's text may be allocated whatever the input's size.
constexpr std::size_t kErrorTextAllowance = 512;

using fuzz::AllocationWatch;
using fuzz::watch;

[[noreturn]] void fail(const std::string& what) {
  fuzz::fail("chunk file fuzzer", what);
}

bool inside(chunkfile::Bytes input, const void* at, std::size_t size) {
  const auto* begin = input.data();
  const auto* p = static_cast<const unsigned char*>(at);
  return p >= begin && size <= input.size() &&
         p - begin <= static_cast<std::ptrdiff_t>(input.size() - size);
}

void checkRecord(chunkfile::Bytes input, const chunkfile::Record& r, std::size_t index,
                 std::uint64_t offset) {
  const std::string where = "record " + std::to_string(index) + ": ";
  if (r.index != index || r.offset != offset) fail(where + "not right after the one before");
  const std::size_t propertySize = chunkfile::propertySize(r.kind);
  if (r.length < propertySize || r.properties.size() != propertySize ||
      r.payload.size() != r.length - propertySize) {
    fail(where + "sizes disagree with its length");
  }
  if (r.payloadOffset != offset + chunkfile::kRecordHeadSize + propertySize) {
    fail(where + "payload offset");
  }
  const bool allInside =
      inside(input, input.data() + offset, chunkfile::kRecordHeadSize + std::size_t{r.length}) &&
      inside(input, r.idField.data(), r.idField.size()) &&
      inside(input, r.pathField.data(), r.pathField.size()) &&
      inside(input, r.properties.data(), r.properties.size()) &&
      inside(input, r.payload.data(), r.payload.size());
  if (!allInside) fail(where + "a view outside the input");
  if (r.id != r.idField.substr(0, r.idField.find('\0')) ||
      r.path != r.pathField.substr(0, r.pathField.find('\0'))) {
    fail(where + "id or path is not its field up to the NUL");
  }
}

// Walks the input; returns whether the walk reached the end without error.
bool walk(chunkfile::Bytes input) {
  chunkfile::RecordReader reader(input);
  std::size_t index = 0;
  std::uint64_t offset = chunkfile::kMagicSize;
  chunkfile::Record first;
  for (chunkfile::Record r; reader.next(r);) {
    checkRecord(input, r, index, offset);
    if (index == 0) first = r;
    offset += chunkfile::kRecordHeadSize + r.length;
    ++index;
  }
  if (reader.count() != index) fail("count differs from the records handed out");
  if (reader.failed()) {
    const chunkfile::ReadError& e = reader.error();
    if (e.atRecord && (e.record != index || e.offset != offset)) {
      fail("the error names another record than where the walk stopped");
    }
    if (!e.atRecord && index != 0) fail("a magic error after records");
    if (e.message().empty()) fail("an error without text");
  } else if (offset != input.size()) {
    fail("the walk ended before the end of the input");
  }
  chunkfile::Record next;
  if (reader.next(next)) fail("a record after the walk stopped");

  // The first record with an id is the one findRecord gives.
  if (index > 0) {
    chunkfile::Record found;
    chunkfile::ReadError error;
    if (chunkfile::findRecord(input, first.id, found, error) != chunkfile::Lookup::Found ||
        found.offset != first.offset) {
      fail("findRecord misses the first record");
    }
  }
  return !reader.failed();
}

// What the walk found, for the archive to be held against: the records
// (as index, offset and id) and the first record of each id.
struct Walked {
  std::vector<chunkfile::Record> records;
  std::map<std::string, std::size_t, std::less<>> firstOf;
  std::vector<std::string> duplicated;  // in the order of their first records
  bool failed = false;
  std::string error;
};

Walked walkNaively(chunkfile::Bytes input) {
  Walked w;
  chunkfile::RecordReader reader(input);
  std::map<std::string, int, std::less<>> seen;
  for (chunkfile::Record r; reader.next(r);) {
    w.records.push_back(r);
    w.firstOf.emplace(std::string(r.id), r.index);
    ++seen[std::string(r.id)];
  }
  for (const chunkfile::Record& r : w.records) {
    const std::string id(r.id);
    if (seen[id] > 1 && w.firstOf[id] == r.index) w.duplicated.push_back(id);
  }
  w.failed = reader.failed();
  if (w.failed) w.error = "fuzz.chk: " + reader.error().message();
  return w;
}

// Ids worth asking for: each record's id, and ids near them that are not there.
std::vector<std::string> queriesFor(const Walked& w) {
  std::vector<std::string> ids{"", std::string(129, 'x')};
  for (const chunkfile::Record& r : w.records) {
    ids.emplace_back(r.id);
    ids.push_back(std::string(r.id) + "~");
    if (!r.id.empty()) ids.emplace_back(r.id.substr(0, r.id.size() - 1));
    if (ids.size() > 64) break;
  }
  return ids;
}

// A header's constant finds its record at its index; one whose id, kind or
// index does not match what is there finds nothing and says why.
void checkNamedLookups(const chunkfile::Archive& archive, const Walked& w) {
  std::string error;
  for (const chunkfile::Record& r : w.records) {
    const std::optional<chunkfile::Record> named =
        archive.find(chunkfile::RecordName{r.id, r.kind, r.index}, error);
    if (!named || named->offset != r.offset) fail("archive: a record not found by its name");
    const std::string otherId = std::string(r.id) + "~";
    const chunkfile::RecordKind otherKind = r.kind == chunkfile::RecordKind::Data
                                                ? chunkfile::RecordKind::Picture
                                                : chunkfile::RecordKind::Data;
    for (const chunkfile::RecordName& stale :
         {chunkfile::RecordName{otherId, r.kind, r.index},
          chunkfile::RecordName{r.id, otherKind, r.index},
          chunkfile::RecordName{r.id, r.kind, w.records.size()}}) {
      error.clear();
      if (archive.find(stale, error) || error.empty()) {
        fail("archive: a stale name found a record, or said nothing");
      }
    }
    if (r.index >= 8) break;
  }
}

// The archive's records by index and by id, and its duplicated ids, are
// the walk's.
void checkLookups(const chunkfile::Archive& archive, const Walked& w,
                  const std::vector<std::string>& queries) {
  if (archive.count() != w.records.size()) fail("archive: another count than the walk's");
  for (const chunkfile::Record& r : w.records) {
    const std::optional<chunkfile::Record> at = archive.at(r.index);
    if (!at || at->offset != r.offset || at->payload.data() != r.payload.data()) {
      fail("archive: record " + std::to_string(r.index) + " by index");
    }
  }
  if (archive.at(w.records.size())) fail("archive: a record past the end");
  checkNamedLookups(archive, w);
  for (const std::string& id : queries) {
    const auto expected = w.firstOf.find(id);
    const std::optional<chunkfile::Record> found = archive.find(id);
    if (found.has_value() != (expected != w.firstOf.end()) ||
        (found && found->index != expected->second)) {
      fail("archive: find gives another record than the first of its id");
    }
  }
  const std::vector<std::string_view> duplicated = archive.duplicateIds();
  if (duplicated.size() != w.duplicated.size() ||
      !std::equal(duplicated.begin(), duplicated.end(), w.duplicated.begin())) {
    fail("archive: another list of duplicated ids");
  }
  if (!chunkfile::changesBetween(archive, archive).empty()) fail("archive: changes from itself");
  if (chunkfile::changesBetween(chunkfile::Archive{}, archive).added.size() != w.firstOf.size()) {
    fail("archive: not every id added to an empty archive");
  }
}

// Laid over itself, the later copy answers.
void checkSet(const chunkfile::Archive& archive, const Walked& w,
              const std::vector<std::string>& queries) {
  chunkfile::ArchiveSet set;
  set.add(archive);
  set.add(archive);
  for (const std::string& id : queries) {
    const auto found = set.find(id);
    if (found.has_value() != w.firstOf.contains(id) || (found && found->member != 1)) {
      fail("archive set: not answered by the newest member");
    }
  }
}

// The C interface refuses what is damaged and otherwise finds as the archive does.
void checkC(chunkfile::Bytes input, const Walked& w, const std::vector<std::string>& queries) {
  char text[64];
  chunkfile_archive* handle = chunkfile_open_memory(input.data(), input.size(), text, sizeof text);
  if ((handle == nullptr) != w.failed) fail("C: another outcome than the walk's");
  chunkfile_record record;
  for (const std::string& id : queries) {
    const int found = chunkfile_find(handle, id.c_str(), &record);
    const auto expected = w.firstOf.find(id.c_str());  // as C sees it: up to a NUL
    if (found != (handle != nullptr && expected != w.firstOf.end() ? 1 : 0) ||
        (found == 1 && record.index != expected->second)) {
      fail("C: find gives another record than the first of its id");
    }
  }
  if (handle != nullptr && !w.records.empty()) {
    const chunkfile::Record& first = w.records.front();
    const std::string id(first.id);
    const auto kind = static_cast<std::uint32_t>(first.kind);
    if (chunkfile_at_named(handle, 0, id.c_str(), kind, &record, text, sizeof text) != 1 ||
        chunkfile_at_named(handle, 0, (id + "~").c_str(), kind, &record, text, sizeof text) != 0) {
      fail("C: a record by its name, or a stale name, answered wrongly");
    }
  }
  chunkfile_close(handle);
}

void checkArchive(chunkfile::Bytes input, const Walked& w) {
  chunkfile::Archive archive;
  std::string error;
  AllocationWatch& watching = watch();
  watching.largest = 0;
  watching.watching = true;
  const bool whole = archive.openImage(input, "fuzz.chk", error);
  watching.watching = false;
  if (watching.largest > input.size() + kErrorTextAllowance) {
    fail("archive: an allocation of " + std::to_string(watching.largest) + " bytes for " +
         std::to_string(input.size()) + " bytes of input");
  }
  if (whole == w.failed || error != w.error) fail("archive: another outcome than the walk's");
  const std::vector<std::string> queries = queriesFor(w);
  checkLookups(archive, w, queries);
  checkSet(archive, w, queries);
  checkC(input, w, queries);
}

// The length of the well-formed UTF-8 sequence at the start of `text` and
// its code point; 0 when there is none.
std::size_t utf8Sequence(std::string_view text, std::uint32_t& code) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    code = lead & 0x1fU;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    code = lead & 0x0fU;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    code = lead & 0x07U;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[k]);
    if ((next & 0xc0U) != 0x80) return 0;
    code = (code << 6) | (next & 0x3fU);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  if (overlong || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
  return length;
}

// Well-formed UTF-8 with no C0 control but the line break; for a terminal
// (`forJson` false) also no DEL and no C1 control, which JSON allows.
bool isCleanText(std::string_view text, bool forJson) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if ((byte < 0x20 && byte != '\n') || (byte == 0x7f && !forJson)) return false;
      ++i;
      continue;
    }
    std::uint32_t code = 0;
    const std::size_t length = utf8Sequence(text.substr(i), code);
    if (length == 0 || (!forJson && code <= 0x9f)) return false;
    i += length;
  }
  return true;
}

void checkListings(chunkfile::Bytes input, bool whole) {
  const int expected = whole ? 0 : 1;
  CapturingConsole table;
  if (listRecords(table, "fuzz.chk", input) != expected) fail("listing: wrong exit status");
  if (!isCleanText(table.merged, false)) fail("listing: raw control bytes or broken UTF-8");
  CapturingConsole json;
  if (listRecordsAsJson(json, "fuzz.chk", input) != expected) fail("JSON: wrong exit status");
  if (!isCleanText(json.merged, true)) fail("JSON: raw control bytes or broken UTF-8");
}

std::size_t count(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

void checkHtmlPage(chunkfile::Bytes input, bool whole) {
  std::string page;
  chunkfile::ReadError damage;
  const bool wellFormed = writeHtmlPage(
      "fuzz.chk", input, PreviewLimits{}, [&page](std::string_view piece) { page.append(piece); },
      damage);
  if (wellFormed != whole) fail("HTML: wrong outcome");
  if (!isCleanText(page, false)) fail("HTML: raw control bytes or broken UTF-8");
  chunkfile::RecordReader reader(input);
  for (chunkfile::Record r; reader.next(r);) {
  }
  // Each card is one line of the page's block of records.
  if (count(page, "\n{\"index\":") != reader.count()) fail("HTML: not one card per record");
}

// Decimal texts read back as the same value.
void checkNumbers(chunkfile::Bytes input) {
  chunkfile::RecordReader reader(input);
  for (chunkfile::Record r; reader.next(r);) {
    if (r.kind == chunkfile::RecordKind::Picture && !std::isnan(r.picture.opacity)) {
      const std::string text = decimalText(r.picture.opacity);
      if (std::strtof(text.c_str(), nullptr) != r.picture.opacity) fail("opacity " + text);
    }
    if (r.kind == chunkfile::RecordKind::Wave) {
      for (const double value : {r.wave.volume, r.wave.balance}) {
        if (std::isnan(value)) continue;
        const std::string text = decimalText(value);
        if (std::strtod(text.c_str(), nullptr) != value) fail("volume or balance " + text);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  fuzz::installAllocationWatch();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const chunkfile::Bytes input(data, size);
  AllocationWatch& w = watch();
  w.largest = 0;
  w.watching = true;
  const bool whole = walk(input);
  w.watching = false;
  if (w.largest > size + kErrorTextAllowance) {
    fail("an allocation of " + std::to_string(w.largest) + " bytes for " + std::to_string(size) +
         " bytes of input");
  }
  checkArchive(input, walkNaively(input));
  checkListings(input, whole);
  checkHtmlPage(input, whole);
  checkNumbers(input);
  return 0;
}
