// Properties carried over a record of the other kind. Pictures and waves
// share one property image, and every value carries over from record to
// record: a wave's `volume` writes the bytes of the pictures' opacity and
// colour key, a picture's `opacity` and `colorkey` those of the waves'
// volume, `sysmem` and the `picture` statement (which clears it) the lower
// half of the waves' balance. Carrying values over between records of the
// same kind is the language; a record that gets another value than its own
// kind's statements last set (or the starting zero), because a statement of
// the other kind wrote those bytes since, is warned about at its '}'.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "chunkfile/format.h"
#include "compiler/property_block.h"
#include "script/script_reader.h"

struct Compilation;

// The statements that write bytes that the other kind reads.
enum class SharedWrite {
  Opacity,       // bytes 8 to 11: the lower half of the volume
  ColorKey,      // bytes 12 to 15: its upper half
  SysMem,        // bytes 16 to 19: the lower half of the balance
  PictureStart,  // `picture` clears sysmem: the same bytes
  Volume,        // bytes 8 to 15: the opacity and the colour key
  Balance,       // bytes 16 to 23 (sysmem, which no picture carries)
};

// A statement that wrote bytes of the other kind's fields.
struct SharedWriter {
  std::string_view keyword;
  std::size_t at = ScriptReader::kNoOffset;  // kNoOffset: none yet
  // The record it stood in (kNoOffset for none), its kind and its id.
  std::size_t recordAt = ScriptReader::kNoOffset;
  chunkfile::RecordKind recordKind = chunkfile::RecordKind::Data;
  std::array<char, chunkfile::kIdFieldSize> id{};
};

struct CarriedProperties {
  // The image as the statements of one kind alone left it.
  PropertyBlock pictureView;
  PropertyBlock waveView;
  // The last writer of the pictures' opacity and colour key of the wave
  // kind, and of the waves' volume and balance of the picture kind.
  SharedWriter overPicture;
  SharedWriter overVolume;
  SharedWriter overBalance;
};

// Notes that the statement being run wrote its bytes of the image.
void noteSharedWrite(Compilation& c, SharedWrite write);

// At the '}' that first ends the pending picture or wave: warns about each
// field it carries whose value the other kind wrote.
void checkCarriedProperties(Compilation& c);
