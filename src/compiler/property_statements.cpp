// layertype, opacity, colorkey/mask, sysmem, volume, balance and loop: they
// write straight into the one property image, whatever record is pending.
// They warn about an argument they cannot read whole, and about a property
// set inside a record of the other kind (or a data record, which has none).
#include <cstdio>
#include <optional>
#include <string>
#include <type_traits>

#include "compiler/number_reader.h"
#include "compiler/quote.h"
#include "compiler/statement_table.h"
#include "compiler/statements.h"

namespace prop = chunkfile::prop;

namespace {

// A property: its name in messages, the kind of record it belongs to, and
// what it overwrites in a record of the other kind, whose fields lie over
// its own in the shared image.
struct Property {
  std::string_view name;
  std::optional<RecordKind> owner;  // none: pictures and waves alike
  std::string_view overwrites;
};

constexpr Property kLayerType{"layer type", std::nullopt, {}};
constexpr Property kOpacity{"opacity", RecordKind::Picture,
                            "the lower half of the volume (bytes 8 to 11)"};
constexpr Property kColorKey{"colour key", RecordKind::Picture,
                             "the upper half of the volume (bytes 12 to 15)"};
constexpr Property kSysMem{"sysmem", RecordKind::Picture,
                           "the lower half of the balance (bytes 16 to 19)"};
constexpr Property kVolume{"volume", RecordKind::Wave,
                           "the opacity and the colour key (bytes 8 to 15)"};
constexpr Property kBalance{"balance", RecordKind::Wave,
                            "sysmem and the 4 bytes after it (bytes 16 to 23)"};
constexpr Property kLoop{"loop", RecordKind::Wave,
                         "bytes 24 to 27, which no picture property uses"};

// Warns about a property set inside an open record that it does not belong
// to. With no record open the value is set ahead for the records to come.
void checkRecordKind(Compilation& c, const Property& property) {
  if (!c.recordOpen() || !c.wantsWarnings()) return;
  const RecordKind kind = *c.state.pending;
  const auto record = [&] {
    return std::string(chunkfile::kindName(kind)) + " " + quote(c.state.id.data());
  };
  if (kind == RecordKind::Data) {
    c.warnAtStatement([&] {
      return std::string(property.name) + " in " + record() +
             ": data records carry no properties; the value only carries over to the records "
             "after it";
    });
  } else if (property.owner && *property.owner != kind) {
    c.warnAtStatement([&] {
      return std::string(property.name) + " is a " +
             std::string(chunkfile::kindName(*property.owner)) + " property: in " + record() +
             " it overwrites " + std::string(property.overwrites);
    });
  }
}

// Warns about a number argument that was not read whole: none at all, text
// after it, or a value out of range (`stored` is what was stored then).
template <typename T>
void warnAboutNumber(Compilation& c, std::string_view arg, bool read, const NumberNotes& notes,
                     const Property& property, T stored) {
  constexpr bool kHex = std::is_same_v<T, std::uint32_t>;
  const std::string_view field = property.name;
  if (!read) {
    c.warnHere([&] {
      std::string text = quote(arg) + (kHex ? " is no hexadecimal number" : " is no number") +
                         ": the " + std::string(field) + " keeps its value";
      if (arg.starts_with('#')) text += "; write it without '#'";
      return text;
    });
    return;
  }
  if (notes.textAfter) {
    c.warnHere([&] {
      std::string text = "only " + quote(notes.number) + " of " + quote(arg) + " is read as the " +
                         std::string(field) + ": the rest is ignored";
      const auto after =
          static_cast<std::size_t>(notes.number.data() - arg.data()) + notes.number.size();
      if (after < arg.size() && arg[after] == ',') text += "; decimals take a '.'";
      return text;
    });
  }
  if (!notes.outOfRange) return;
  if constexpr (kHex) {
    c.warnHere([&] {
      char lowest[9];
      (void)std::snprintf(lowest, sizeof lowest, "%08x", static_cast<unsigned>(stored));
      return quote(notes.number) + " has more than 32 bits: the " + std::string(field) +
             " keeps the lowest 32, " + lowest;
    });
  } else {
    c.warnHere([&] {
      const char* instead = stored == 0 ? "zero" : stored < 0 ? "-infinity" : "infinity";
      return quote(notes.number) + " is out of range for the " + std::string(field) +
             ": stored as " + instead;
    });
  }
}

template <typename T>
void checkNumber(Compilation& c, std::string_view arg, bool read, const NumberNotes& notes,
                 const Property& property, T stored) {
  if (read && !notes.textAfter && !notes.outOfRange) return;  // read whole, as nearly always
  if (c.wantsWarnings()) warnAboutNumber(c, arg, read, notes, property, stored);
}

}  // namespace

// An unknown name leaves the layer type as it is; the flag is set anyway.
void layerTypeStatement(Compilation& c, std::string_view arg) {
  checkRecordKind(c, kLayerType);
  bool known = false;
  for (const chunkfile::LayerTypeName& type : chunkfile::kLayerTypeNames) {
    if (equalsFoldingAscii(arg, type.name)) {
      c.state.props.setU32<prop::kLayerType>(static_cast<std::uint32_t>(type.code));
      known = true;
      break;
    }
  }
  c.state.props.addFlags(chunkfile::PROP_LAYERTYPE);
  if (known || !c.wantsWarnings()) return;
  c.warnHere([&] {
    std::string text = quote(arg) +
                       " is no layer type (normal, light, dark or addition): the layer type "
                       "keeps its value, but its flag is set";
    for (const chunkfile::LayerTypeName& type : chunkfile::kLayerTypeNames) {
      if (isNearMiss(arg, type.name)) {
        text += "; did you mean " + quote(type.name) + "?";
        break;
      }
    }
    return text;
  });
}

// A text with no number leaves the field as it is; flags are set anyway.
void opacityStatement(Compilation& c, std::string_view arg) {
  checkRecordKind(c, kOpacity);
  float opacity = 0;
  NumberNotes notes;
  const bool read = readDecimal(arg, opacity, notes);
  if (read) {
    c.state.props.setF32<prop::kOpacity>(opacity);
    if (c.wantsWarnings()) c.noteSharedWrite(SharedWrite::Opacity);
  }
  c.state.props.addFlags(chunkfile::PROP_OPACITY);
  checkNumber(c, arg, read, notes, kOpacity, opacity);
}

void colorKeyStatement(Compilation& c, std::string_view arg) {
  checkRecordKind(c, kColorKey);
  std::uint32_t key = 0;
  NumberNotes notes;
  const bool read = readHex32(arg, key, notes);
  if (read) {
    c.state.props.setU32<prop::kColorKey>(key);
    if (c.wantsWarnings()) c.noteSharedWrite(SharedWrite::ColorKey);
  }
  c.state.props.addFlags(chunkfile::PROP_COLORKEY);
  checkNumber(c, arg, read, notes, kColorKey, key);
}

void sysMemStatement(Compilation& c, std::string_view /*arg*/) {
  checkRecordKind(c, kSysMem);
  c.state.props.setU32<prop::kSysMem>(1);
  if (c.wantsWarnings()) c.noteSharedWrite(SharedWrite::SysMem);
}

void volumeStatement(Compilation& c, std::string_view arg) {
  checkRecordKind(c, kVolume);
  double volume = 0;
  NumberNotes notes;
  const bool read = readDecimal(arg, volume, notes);
  if (read) {
    c.state.props.setF64<prop::kVolume>(volume);
    if (c.wantsWarnings()) c.noteSharedWrite(SharedWrite::Volume);
  }
  checkNumber(c, arg, read, notes, kVolume, volume);
}

void balanceStatement(Compilation& c, std::string_view arg) {
  checkRecordKind(c, kBalance);
  double balance = 0;
  NumberNotes notes;
  const bool read = readDecimal(arg, balance, notes);
  if (read) {
    c.state.props.setF64<prop::kBalance>(balance);
    if (c.wantsWarnings()) c.noteSharedWrite(SharedWrite::Balance);
  }
  checkNumber(c, arg, read, notes, kBalance, balance);
}

void loopStatement(Compilation& c, std::string_view /*arg*/) {
  checkRecordKind(c, kLoop);
  c.state.props.setU32<prop::kLoop>(1);
}
