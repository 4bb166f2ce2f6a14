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

#include <cstddef>

#include "chunkfile/format.h"
#include "compiler/property_block.h"
#include "script/script_reader.h"

struct Compilation;

// The statements that write bytes that the other kind reads.
enum class SharedWrite : unsigned char {
  Opacity,       // bytes 8 to 11: the lower half of the volume
  ColorKey,      // bytes 12 to 15: its upper half
  SysMem,        // bytes 16 to 19: the lower half of the balance
  PictureStart,  // `picture` clears sysmem: the same bytes
  Volume,        // bytes 8 to 15: the opacity and the colour key
  Balance,       // bytes 16 to 23 (sysmem, which no picture carries)
};

// A statement that wrote bytes of the other kind's fields: where it stands
// and the record statement it stood in (kNoOffset for none). What else a
// message names is read from the script again then.
struct SharedWriter {
  SharedWrite write = SharedWrite::Opacity;
  std::size_t at = ScriptReader::kNoOffset;  // kNoOffset: none yet
  std::size_t recordAt = ScriptReader::kNoOffset;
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

  // The statement at `at`, in the record at `recordAt`, wrote its bytes of
  // `image`. Runs for every property statement: kept to a few stores.
  void note(SharedWrite write, const PropertyBlock& image, std::size_t at, std::size_t recordAt) {
    namespace prop = chunkfile::prop;
    const SharedWriter writer{write, at, recordAt};
    switch (write) {
      case SharedWrite::Opacity:
        pictureView.copyFrom<prop::kOpacity, 4>(image);
        overVolume = writer;
        break;
      case SharedWrite::ColorKey:
        pictureView.copyFrom<prop::kColorKey, 4>(image);
        overVolume = writer;
        break;
      case SharedWrite::SysMem:
      case SharedWrite::PictureStart: overBalance = writer; break;
      case SharedWrite::Volume:
        waveView.copyFrom<prop::kVolume, 8>(image);
        overPicture = writer;
        break;
      case SharedWrite::Balance: waveView.copyFrom<prop::kBalance, 8>(image); break;
    }
  }
};

// At the '}' that first ends the pending picture or wave: warns about each
// field it carries whose value the other kind wrote.
void checkCarriedProperties(Compilation& c);
