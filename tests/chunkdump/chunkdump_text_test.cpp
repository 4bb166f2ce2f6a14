// How chunkdump shows untrusted texts and names the files it extracts.
#include <gtest/gtest.h>

#include <string>

#include "chunkdump.h"
#include "display_text.h"
#include "extract.h"
#include "platform/disk.h"
#include "support/capturing_console.h"
#include "support/test_support.h"

namespace {

struct TextCase {
  std::string bytes;
  std::string terminal;
  std::string json;
};

TEST(DisplayText, TerminalAndJsonForms) {
  const TextCase cases[] = {
      {"assets\\hero.bmp", "assets\\hero.bmp", "\"assets\\\\hero.bmp\""},
      {"say \"hi\"", "say \"hi\"", "\"say \\\"hi\\\"\""},
      {"\t\n\x1b\x7f", "\\x09\\x0a\\x1b\\x7f", "\"\\u0009\\u000a\\u001b\x7f\""},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb2", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb2",
       "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb2\""},
      // C1 controls, lone continuations, cut sequences, overlong forms, surrogates.
      {"\xc2\x9b", "\\xc2\\x9b", "\"\xc2\x9b\""},
      {"\x80\xff", "\\x80\\xff", "\"\\ufffd\\ufffd\""},
      {"a\xe2\x82", "a\\xe2\\x82", "\"a\\ufffd\\ufffd\""},
      {"\xc0\xaf", "\\xc0\\xaf", "\"\\ufffd\\ufffd\""},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80", "\"\\ufffd\\ufffd\\ufffd\""},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(terminalText(c.bytes), c.terminal) << c.bytes;
    EXPECT_EQ(jsonString(c.bytes), c.json) << c.bytes;
    // Exactly the texts that JSON changes are the ones not well formed.
    const bool replaced = c.json.find("\\ufffd") != std::string::npos;
    EXPECT_EQ(isWellFormedUtf8(c.bytes), !replaced) << c.bytes;
  }
  EXPECT_EQ(hexString(std::string{'\xff', 'A', '\0', '\x0f'}), "ff41000f");
  EXPECT_EQ(displayWidth("caf\xc3\xa9"), 4U);
}

TEST(DisplayText, Numbers) {
  EXPECT_EQ(decimalText(0.8F), "0.8");
  EXPECT_EQ(decimalText(0.8), "0.8");
  EXPECT_EQ(decimalText(1.0F), "1");
  EXPECT_EQ(jsonNumber(-0.25), "-0.25");
  EXPECT_EQ(jsonNumber(1e300 * 1e300), "null");
  EXPECT_EQ(hexText(0xff00ff), "0xff00ff");
}

struct NameCase {
  std::size_t index;
  std::string id;
  std::string path;
  std::string name;
};

TEST(ExtractName, OnePlainNameWhateverTheFileSays) {
  const NameCase cases[] = {
      {0, "hero", "assets\\hero.bmp", "0000-hero.bmp"},
      {12345, "level-1_a", "assets/level.DAT", "12345-level-1_a.DAT"},
      {1, "../../x", "", "0001-.._.._x"},
      {2, "\\..\\x", "x", "0002-_.._x"},
      {3, "..", "", "0003-._"},
      {4, "", "", "0004"},
      {5, "a b\x01\xff", "", "0005-a_b__"},
      {6, "x", "dir.d\\noext", "0006-x"},
      {7, "x", "a.toolongext", "0007-x"},
      {8, "x", "a.b/c", "0008-x"},
      {9, "x", "a.w\x01v", "0009-x"},
      {10, "x", "trailing.", "0010-x"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(extractName(c.index, c.id, c.path), c.name) << c.id;
}

}  // namespace

namespace {

// The name of a chunk file, from the command line, is shown as a terminal
// may show it: no escape sequence in it reaches the terminal.
TEST(FileNames, ReachTheTerminalEscaped) {
  platform::SystemDisk disk;
  CapturingConsole console;
  const char* const argv[] = {"--verify", "missing\x1b[2J.chk"};
  EXPECT_EQ(runChunkdump(2, argv, disk, console), 1);
  EXPECT_EQ(console.stderrText,
            "chunkdump: error: missing\\x1b[2J.chk: cannot read: No such file or directory\n");
}

// With --force, a file is removed and created anew; a name taken again in
// between (a link planted there) is left alone, and the message says so
// rather than suggest --force.
TEST(FileNames, ExtractionThatLosesARaceSaysSo) {
  class TakenNames : public platform::SystemDisk {
   public:
    std::optional<platform::File> createNewFile(const std::string& /*path*/, bool& exists,
                                                std::string& error) override {
      exists = true;
      error = "File exists";
      return std::nullopt;
    }
  };
  test::TempDir dir;
  TakenNames disk;
  CapturingConsole console;
  const std::string file = "CHNK" + test::recordHead("a", "a.bin", 0, 1) + "a";
  const std::string out = (dir.path() / "out").string();
  EXPECT_EQ(extractRecords(disk, console, "x.chk", test::bytesOf(file), {out, true, false}), 1);
  EXPECT_NE(console.stderrText.find(": exists again after it was removed; not overwritten\n"),
            std::string::npos)
      << console.stderrText;
  console.stderrText.clear();
  EXPECT_EQ(extractRecords(disk, console, "x.chk", test::bytesOf(file), {out, false, false}), 1);
  EXPECT_NE(console.stderrText.find(": exists; not overwritten (--force replaces it)\n"),
            std::string::npos)
      << console.stderrText;
}

}  // namespace
