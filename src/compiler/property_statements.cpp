// layertype, opacity, colorkey/mask, sysmem, volume, balance and loop: they
// write straight into the one property image, whatever record is pending.
#include "compiler/number_reader.h"
#include "compiler/statements.h"

namespace prop = chunkfile::prop;

// An unknown name leaves the layer type as it is; the flag is set anyway.
void layerTypeStatement(Compilation& c, std::string_view arg) {
  for (const chunkfile::LayerTypeName& type : chunkfile::kLayerTypeNames) {
    if (equalsFoldingAscii(arg, type.name)) {
      c.state.props.setU32<prop::kLayerType>(static_cast<std::uint32_t>(type.code));
      break;
    }
  }
  c.state.props.addFlags(chunkfile::PROP_LAYERTYPE);
}

// A text with no number leaves the field as it is; flags are set anyway.
void opacityStatement(Compilation& c, std::string_view arg) {
  float opacity = 0;
  if (readDecimal(arg, opacity)) c.state.props.setF32<prop::kOpacity>(opacity);
  c.state.props.addFlags(chunkfile::PROP_OPACITY);
}

void colorKeyStatement(Compilation& c, std::string_view arg) {
  std::uint32_t key = 0;
  if (readHex32(arg, key)) c.state.props.setU32<prop::kColorKey>(key);
  c.state.props.addFlags(chunkfile::PROP_COLORKEY);
}

void sysMemStatement(Compilation& c, std::string_view /*arg*/) {
  c.state.props.setU32<prop::kSysMem>(1);
}

void volumeStatement(Compilation& c, std::string_view arg) {
  double volume = 0;
  if (readDecimal(arg, volume)) c.state.props.setF64<prop::kVolume>(volume);
}

void balanceStatement(Compilation& c, std::string_view arg) {
  double balance = 0;
  if (readDecimal(arg, balance)) c.state.props.setF64<prop::kBalance>(balance);
}

void loopStatement(Compilation& c, std::string_view /*arg*/) {
  c.state.props.setU32<prop::kLoop>(1);
}
