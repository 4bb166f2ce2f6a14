// Error lines: one line each, whatever bytes the names in them hold.
#include <gtest/gtest.h>

#include <string>

#include "compiler/diagnostics.h"
#include "support/capturing_console.h"
#include "support/test_support.h"

namespace {

struct EscapeCase {
  std::string text;
  std::string printed;
};

void PrintTo(const EscapeCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.text);
}

class OneLine : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(OneLine, ControlBytesAreEscaped) {
  CapturingConsole console;
  Diagnostics diagnostics(console, "test.chs");
  const ScriptReader script = ScriptReader::fromText("first\nline two");
  diagnostics.readScript(script);
  diagnostics.error(GetParam().text);
  diagnostics.errorAt(10, GetParam().text);
  EXPECT_EQ(console.stderrText, "chunkc: error: " + GetParam().printed + "\n" +
                                    "test.chs:2:5: error: " + GetParam().printed + "\n");
  EXPECT_EQ(diagnostics.errorCount(), 2U);
}

INSTANTIATE_TEST_SUITE_P(Cases, OneLine,
                         ::testing::Values(EscapeCase{"plain text", "plain text"},
                                           EscapeCase{"a\nb\rc\td", "a\\nb\\rc\\td"},
                                           EscapeCase{std::string("x\0y", 3), "x\\x00y"},
                                           EscapeCase{"\x01\x1b\x1f\x7f", "\\x01\\x1b\\x1f\\x7f"},
                                           // Backslashes and bytes above 0x7f stay.
                                           EscapeCase{"dir\\a\xe9\xff ~", "dir\\a\xe9\xff ~"}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(Diagnostics, ScriptNameWithLineBreakStaysOnOneLine) {
  CapturingConsole console;
  Diagnostics diagnostics(console, "my\nscript.chs");
  const ScriptReader script = ScriptReader::fromText("x");
  diagnostics.readScript(script);
  diagnostics.errorAt(0, "bad");
  EXPECT_EQ(console.stderrText, "my\\nscript.chs:1:1: error: bad\n");
}

class QuotedNames : public test::ScratchTest {};

// Found by the compile fuzzer: a quoted name with a line break split its
// error over two lines. Standard output keeps the name as the script has it.
TEST_F(QuotedNames, LineBreakInNameKeepsEachErrorOnOneLine) {
  auto r = compile("chunk \"no\\such\\a\nb.chk\" data \"d\nx\" file \"m\ty\" } }\n");
  EXPECT_EQ(r.out,
            "creating chunk file no\\such\\a\nb.chk - \n"
            "(ID:d\nx)m\ty : unable to open file\n"
            "(ID:d\nx)m\ty : unable to open file\n");
  EXPECT_EQ(r.err,
            "test.chs:1:7: error: cannot create chunk file 'no\\such\\a\\nb.chk': No such file "
            "or directory\n"
            "test.chs:3:15: error: cannot open source 'm\\ty': No such file or directory\n"
            "test.chs:3:17: error: cannot open source 'm\\ty': No such file or directory\n");
  EXPECT_EQ(r.status, 1);
}

}  // namespace
