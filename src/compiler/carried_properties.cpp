#include "compiler/carried_properties.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "compiler/compiler.h"
#include "compiler/quote.h"
#include "compiler/statement_table.h"

namespace prop = chunkfile::prop;
using chunkfile::RecordKind;

namespace {

constexpr std::size_t kNoOffset = ScriptReader::kNoOffset;

// A field of one kind whose bytes the other kind writes: a single or a
// double, or a 32-bit number shown in hexadecimal.
struct SharedField {
  std::string_view name;
  std::size_t offset;
  std::size_t size;
  bool hex = false;
};

constexpr SharedField kOpacity{"opacity", prop::kOpacity, 4};
constexpr SharedField kColorKey{"colour key", prop::kColorKey, 4, true};
constexpr SharedField kVolume{"volume", prop::kVolume, 8};
constexpr SharedField kBalance{"balance", prop::kBalance, 8};

bool sameField(const PropertyBlock& a, const PropertyBlock& b, const SharedField& field) {
  return std::memcmp(a.data() + field.offset, b.data() + field.offset, field.size) == 0;
}

// The field's value in an image, as a message shows it: decimals in the
// fewest digits that read back the same, a colour key in hexadecimal.
std::string valueOf(const PropertyBlock& image, const SharedField& field) {
  const unsigned char* at = image.data() + field.offset;
  char text[32] = "";
  if (field.hex) {
    (void)std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(chunkfile::loadU32(at)));
    return text;
  }
  const auto written = field.size == 4
                           ? std::to_chars(text, text + sizeof text, chunkfile::loadF32(at))
                           : std::to_chars(text, text + sizeof text, chunkfile::loadF64(at));
  return {text, written.ptr};
}

// How a message names the statement that wrote a field: "'volume' at 12:40
// in wave 'jump'", or "picture 'p' at 7:1, which clears sysmem," for the
// statement that starts a picture. The record is read from the script
// again: its keyword, then its id.
std::string describe(const Compilation& c, const SharedWriter& writer) {
  static constexpr std::string_view kKeywords[] = {"opacity", "colorkey", "sysmem",
                                                   "picture", "volume",   "balance"};
  const std::string place = c.diagnostics.placeOf(writer.at);
  std::string kind;
  std::string id;
  if (writer.recordAt != kNoOffset) {
    ScriptReader record = c.reader.fromOffset(writer.recordAt);
    if (record.nextToken() != nullptr) {
      if (const Statement* statement = findStatement(record.token()))
        kind = chunkfile::kindName(statement->kind);
    }
    if (record.nextToken() != nullptr) id = record.token().substr(0, kIdBufferSize - 1);
  }
  if (writer.write == SharedWrite::PictureStart) {
    return "picture " + quote(id) + " at " + place + ", which clears sysmem,";
  }
  std::string text = quote(kKeywords[static_cast<std::size_t>(writer.write)]) + " at " + place;
  if (writer.recordAt != kNoOffset) text += " in " + kind + " " + quote(id);
  return text;
}

// Warns when the record gets another value of `field` than its own kind
// set (`own`), unless the writer stood in this very record: it was warned
// about there.
void checkField(Compilation& c, const PropertyBlock& own, const SharedField& field,
                const SharedWriter& writer) {
  const PropertyBlock& image = c.state.props;
  if (sameField(image, own, field) || writer.at == kNoOffset || writer.recordAt == c.pendingOffset)
    return;
  c.warnHere([&] {
    return std::string(chunkfile::kindName(*c.state.pending)) + " " + quote(c.state.id.data()) +
           " is written with " + std::string(field.name) + " " + valueOf(image, field) + ", not " +
           valueOf(own, field) + ": " + describe(c, writer) + " overwrote it";
  });
}

}  // namespace

void checkCarriedProperties(Compilation& c) {
  const CarriedProperties& carried = c.carried;
  switch (*c.state.pending) {
    case RecordKind::Picture: {
      const std::uint32_t flags = c.state.props.u32<prop::kFlags>();
      if ((flags & chunkfile::PROP_OPACITY) != 0)
        checkField(c, carried.pictureView, kOpacity, carried.overPicture);
      if ((flags & chunkfile::PROP_COLORKEY) != 0)
        checkField(c, carried.pictureView, kColorKey, carried.overPicture);
      break;
    }
    case RecordKind::Wave:
      checkField(c, carried.waveView, kVolume, carried.overVolume);
      checkField(c, carried.waveView, kBalance, carried.overBalance);
      break;
    case RecordKind::Data: break;
  }
}
