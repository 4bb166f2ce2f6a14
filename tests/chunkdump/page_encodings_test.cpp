// SHA-256 and Base64, which the HTML page's security policy and payloads
// rest on, against published vectors.
#include <gtest/gtest.h>

#include <string>

#include "display_text.h"
#include "html/base64.h"
#include "html/sha256.h"

namespace {

std::string hexDigest(const std::string& bytes) {
  const Sha256Digest digest = sha256(bytes);
  return hexString({reinterpret_cast<const char*>(digest.data()), digest.size()});
}

struct DigestCase {
  std::string bytes;
  std::string digest;
};

TEST(Sha256, KnownDigests) {
  const DigestCase cases[] = {
      // FIPS 180-2, appendix B.
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
       "nopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      // Around the padding's edges: the length fits in the last block, or
      // needs one more.
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(119, 'a'), "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
      {std::string(120, 'a'), "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
  };
  for (const DigestCase& c : cases) EXPECT_EQ(hexDigest(c.bytes), c.digest) << c.bytes.size();
}

TEST(Base64, KnownEncodings) {
  const std::pair<std::string, std::string> cases[] = {
      // RFC 4648, section 10.
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      // The last two digits of the alphabet, and bytes with the top bit set.
      {std::string{'\xfb', '\xff', '\xbf'}, "+/+/"},
      {std::string{'\0', '\x10', '\x83', '\xff'}, "ABCD/w=="},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(base64(bytes), text) << text;

  std::string appended = "sha256-";
  appendBase64(appended, "");
  appendBase64(appended, "abc");
  EXPECT_EQ(appended, "sha256-YWJj");
}

}  // namespace
