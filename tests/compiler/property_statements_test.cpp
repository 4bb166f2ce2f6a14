// Golden property images: what the property statements write, and where.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace {

using test::f32le;
using test::f64le;
using test::u32le;

class Properties : public test::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    // A one-byte source that each script's picture or wave can name as its file.
    write("s.bin", "s");
  }

  // Compiles `script` into out.chk and gives the property images of its
  // records; `err` is what standard error must read.
  std::vector<std::string> images(const std::string& script, const std::string& err = "") {
    // The script runs inside a chunk statement, and the appended '}' closes the chunk file.
    auto r = compile("chunk out.chk " + script + " }");
    EXPECT_EQ(r.err, err);
    std::vector<std::string> result;
    for (const auto& record : test::splitRecords(read("out.chk")))
      result.push_back(record.properties);
    return result;
  }
};

std::string zeros(std::size_t n) {
  return std::string(n, '\0');
}

TEST_F(Properties, PictureImage) {
  const auto img =
      images("picture p { file s.bin layertype addition opacity 0.5 colorkey ff00ff sysmem }");
  ASSERT_EQ(img.size(), 1U);
  // 0x2C is layer type 0x04 | opacity 0x08 | colour key 0x20. Sysmem writes 1 at bytes 16 to 19
  // but sets no flag. Addition is layer type 4, and 128 zero bytes fill the 148-byte image.
  EXPECT_EQ(img[0], u32le(0x2C) + u32le(4) + f32le(0.5F) + u32le(0xff00ff) + u32le(1) + zeros(128));
}

TEST_F(Properties, SecondPictureKeepsAllButSysMem) {
  const auto img = images(
      "picture p { file s.bin layertype light opacity 0.75 colorkey 123 sysmem } picture q { }");
  ASSERT_EQ(img.size(), 2U);
  // The second picture keeps light (1), 0.75 and key 0x123, which is read as hex, but sysmem is
  // back to 0.
  EXPECT_EQ(img[1], u32le(0x2C) + u32le(1) + f32le(0.75F) + u32le(0x123) + u32le(0) + zeros(128));
}

TEST_F(Properties, WaveImage) {
  const auto img = images("wave w { file s.bin volume 0.8 balance -0.5 loop } wave x { }");
  ASSERT_EQ(img.size(), 2U);
  // The wave statements set no flag bits. Wave x keeps volume and balance, but loop is cleared to
  // 0.
  EXPECT_EQ(img[0], u32le(0) + u32le(0) + f64le(0.8) + f64le(-0.5) + u32le(1) + u32le(0));
  EXPECT_EQ(img[1], u32le(0) + u32le(0) + f64le(0.8) + f64le(-0.5) + u32le(0) + u32le(0));
}

// Picture and wave fields share their bytes.
// The wave's volume is the picture's opacity and colour key: it is warned
// about (see tests/compiler/warnings_test.cpp).
TEST_F(Properties, WaveAfterPictureCarriesThePictureFields) {
  // The wave's eight volume bytes are the opacity's four bytes plus the zero colour key. Read as a
  // double, they make the tiny value that the warning prints.
  const auto img = images("picture p { file s.bin opacity 0.25 layertype dark } wave w { }",
                          "test.chs:1:77: warning: wave 'w' is written with volume "
                          "5.180653787e-315, not 0: 'opacity' at 1:38 in picture 'p' overwrote "
                          "it\n");
  ASSERT_EQ(img.size(), 2U);
  // 0x0C is layer type 0x04 | opacity 0x08, and dark is layer type 2. A wave image is 32 bytes, so
  // 16 zero bytes follow the colour key.
  EXPECT_EQ(img[1], u32le(0x0C) + u32le(2) + f32le(0.25F) + u32le(0) + zeros(16));
}

TEST_F(Properties, PictureAfterWaveCarriesBalanceAndLoop) {
  const auto img = images("wave w { file s.bin balance 1.0 loop } picture p { }");
  ASSERT_EQ(img.size(), 2U);
  // Balance 1.0 is a double with lower word 0 and upper word 0x3FF00000, at bytes 16 to 23. Loop's
  // 1 lands at bytes 24 to 27. The volume was never set, so bytes 8 to 15 stay zero.
  EXPECT_EQ(img[1], zeros(16) + u32le(0) + u32le(0x3FF00000) + u32le(1) + zeros(120));
}

TEST_F(Properties, OpacityInAWaveOverwritesTheVolumesLowerHalf) {
  const auto img = images("wave w { file s.bin volume 1.0 opacity 0.5 colorkey 7 }",
                          "test.chs:1:46: warning: opacity is a picture property: in wave 'w' it "
                          "overwrites the lower half of the volume (bytes 8 to 11)\n"
                          "test.chs:1:58: warning: colour key is a picture property: in wave 'w' "
                          "it overwrites the upper half of the volume (bytes 12 to 15)\n");
  ASSERT_EQ(img.size(), 1U);
  // 0x28 is opacity 0x08 | colour key 0x20. The two values replace the volume's lower and upper
  // halves, so 1.0 is gone.
  EXPECT_EQ(img[0], u32le(0x28) + u32le(0) + f32le(0.5F) + u32le(7) + zeros(16));
}

struct ImageCase {
  const char* statements;
  std::string first12;  // flags, layer type, opacity
  std::uint32_t colorKey;
};

TEST_F(Properties, StatementArguments) {
  // An unreadable argument still sets the statement's flag but keeps the old value. Mask writes
  // the colour key field and its 0x20 flag, and "abc" is read as hex 0xabc.
  const ImageCase cases[] = {
      {"layertype bogus", u32le(0x04) + u32le(0) + f32le(0), 0},
      {"layertype ADDITION", u32le(0x04) + u32le(4) + f32le(0), 0},
      {"layertype Light layertype bogus", u32le(0x04) + u32le(1) + f32le(0), 0},
      {"opacity abc", u32le(0x08) + u32le(0) + f32le(0), 0},
      {"opacity 0.5 opacity abc", u32le(0x08) + u32le(0) + f32le(0.5F), 0},
      {"colorkey abc", u32le(0x20) + u32le(0) + f32le(0), 0xabc},
      {"colorkey 0xff", u32le(0x20) + u32le(0) + f32le(0), 0xff},
      {"colorkey -1", u32le(0x20) + u32le(0) + f32le(0), 0xffffffff},
      {"mask 00ff00", u32le(0x20) + u32le(0) + f32le(0), 0x00ff00},
      {"colorkey 12 colorkey xyz", u32le(0x20) + u32le(0) + f32le(0), 0x12},
  };
  for (const ImageCase& c : cases) {
    // The picture has no opening brace: the first '}' ends the record, and the second closes the
    // chunk file.
    auto r = test::compileText(std::string("chunk out.chk picture p file s.bin ") + c.statements +
                               " } }");
    EXPECT_EQ(r.status, 0) << c.statements;
    const auto records = test::splitRecords(read("out.chk"));
    ASSERT_EQ(records.size(), 1U) << c.statements;
    // After the colour key, 132 zero bytes fill the rest of the 148-byte picture image.
    EXPECT_EQ(records[0].properties, c.first12 + u32le(c.colorKey) + zeros(132)) << c.statements;
  }
}

// The image lives for the whole run, across chunk files, and flags stay set.
TEST_F(Properties, KeptAcrossChunkFiles) {
  compile("chunk one.chk picture p file s.bin opacity 0.5 } }");
  compile("chunk two.chk data d } wave w volume 2 } picture q } }");
  const auto records = test::splitRecords(read("two.chk"));
  ASSERT_EQ(records.size(), 3U);
  // Flag 0x08 is still set from the opacity in one.chk. Wave w's volume 2.0 fills bytes 8 to 15
  // and overwrites that opacity.
  EXPECT_EQ(records[2].properties, u32le(0x08) + u32le(0) + f64le(2.0) + zeros(132));
}

}  // namespace
