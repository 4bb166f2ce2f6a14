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

// Names a failing parameter by its input text, printed by gtest with escapes, so the case is
// readable.
void PrintTo(const EscapeCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.text);
}

class OneLine : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(OneLine, ControlBytesAreEscaped) {
  CapturingConsole console;
  Diagnostics diagnostics(console, "test.chs");
  const ScriptReader script = ScriptReader::fromText("first\nline two");
  // readScript must come before errorAt, which needs the script's text to turn a byte offset into
  // a line and column.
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
  // The script's name is escaped the same way as the message text.
  Diagnostics diagnostics(console, "my\nscript.chs");
  const ScriptReader script = ScriptReader::fromText("x");
  diagnostics.readScript(script);
  diagnostics.errorAt(0, "bad");
  EXPECT_EQ(console.stderrText, "my\\nscript.chs:1:1: error: bad\n");
}

// Past the cap, errors and warnings are counted but not printed, and their
// text is never made; one note at the end gives the counts left out.
TEST(Diagnostics, CapPrintsTheFirstMessagesAndCountsTheRest) {
  struct Case {
    WarningMode mode;
    std::string printed;
    std::size_t errors;
  };
  const Case cases[] = {
      {WarningMode::Show,
       "test.chs:1:1: warning: w1\n"
       "test.chs:1:3: error: e1\n"
       "chunkc: note: 1 more error and 2 more warnings not shown (--max-messages 0 shows all)\n",
       2},
      {WarningMode::AsErrors,
       "test.chs:1:1: error: w1\n"
       "test.chs:1:3: error: e1\n"
       "chunkc: note: 3 more errors not shown (--max-messages 0 shows all)\n",
       5},
      {WarningMode::Hide,
       "test.chs:1:3: error: e1\n"
       "test.chs:1:5: error: e2\n",
       2},
  };
  for (const Case& c : cases) {
    CapturingConsole console;
    // The fourth argument caps the printed messages at 2.
    Diagnostics diagnostics(console, "test.chs", c.mode, 2);
    const ScriptReader script = ScriptReader::fromText("a b c d");
    diagnostics.readScript(script);
    int textsMade = 0;
    // Builds a lazy message that counts how often its text is made, so the test can see that
    // hidden messages never build their text.
    const auto text = [&textsMade](const char* t) {
      return [&textsMade, t] {
        ++textsMade;
        return std::string(t);
      };
    };
    diagnostics.warningAt(0, text("w1"));
    diagnostics.errorAt(2, text("e1"));
    diagnostics.errorAt(4, text("e2"));
    diagnostics.warningAt(6, text("w2"));
    // w3 is a plain string, not a lazy maker, so it never adds to textsMade.
    diagnostics.warning("w3");
    diagnostics.reportHidden();
    diagnostics.reportHidden();  // said once
    EXPECT_EQ(console.stderrText, c.printed);
    // In each mode exactly the two printed messages are built. Under Hide, w1 is dropped before
    // its text is made, so e1 and e2 are the two printed instead.
    EXPECT_EQ(textsMade, 2);
    EXPECT_EQ(diagnostics.errorCount(), c.errors);
    // Hidden warnings are not counted at all. Under AsErrors they still count as warnings, and
    // also as errors: 2 + 3 = 5.
    EXPECT_EQ(diagnostics.warningCount(), c.mode == WarningMode::Hide ? 0U : 3U);
  }
}

TEST(Diagnostics, NoCapAndNothingHiddenSayNothingMore) {
  CapturingConsole console;
  Diagnostics diagnostics(console, "test.chs");
  // The default constructor sets no cap, so all 100 warnings print and no note follows them.
  for (int i = 0; i < 100; ++i) diagnostics.warning("w");
  diagnostics.reportHidden();
  EXPECT_EQ(console.stderrText.size(), 100 * std::string("chunkc: warning: w\n").size());
}

class QuotedNames : public test::ScratchTest {};

// Found by the compile fuzzer: a quoted name with a line break split its
// error over two lines. Standard output keeps the name as the script has it.
TEST_F(QuotedNames, LineBreakInNameKeepsEachErrorOnOneLine) {
  // The chunk name and the id each hold a line break, and the path holds a tab. Standard output
  // keeps these raw, while error lines escape \n and the tab but keep backslashes.
  auto r = compile("chunk \"no\\such\\a\nb.chk\" data \"d\nx\" file \"m\ty\" } }\n");
  EXPECT_EQ(r.out,
            "creating chunk file no\\such\\a\nb.chk - \n"
            "(ID:d\nx)m\ty : unable to open file\n"
            "(ID:d\nx)m\ty : unable to open file\n");
  EXPECT_EQ(r.err,
            "test.chs:1:7: error: cannot create chunk file 'no\\such\\a\\nb.chk': No such file "
            "or directory\n"
            "test.chs:3:15: error: cannot open source 'm\\ty': No such file or directory\n"
            "test.chs:3:17: error: this '}' retried record 'd\\nx': cannot open source 'm\\ty': No "
            "such file or directory\n");
  EXPECT_EQ(r.status, 1);
}

}  // namespace
