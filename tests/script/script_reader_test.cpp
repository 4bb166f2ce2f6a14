/*
 * Checks how ScriptReader cuts text into tokens. A table holding one case per lexical rule runs as
 * a parameterized suite through tokensOf. Separate tests cover what nextToken gives after the end,
 * how words past 255 bytes are cut while later tokens stay in step, and the line and column each
 * token reports. tokensOf also checks that the NUL-ended pointer nextToken returns matches token()
 * byte for byte, so an embedded NUL or a stale length fails.
 */
#include "script/script_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using Tokens = std::vector<std::string>;

// Reads every token of the text; the cap of 1000 tokens stops a reader that never reaches its end
// from looping forever, and the oversized list then fails the comparison.
Tokens tokensOf(std::string_view text) {
  ScriptReader reader = ScriptReader::fromText(text);
  Tokens tokens;
  while (const char* token = reader.nextToken()) {
    EXPECT_EQ(std::string(token), std::string(reader.token())) << "length and NUL disagree";
    tokens.emplace_back(reader.token());
    if (tokens.size() > 1000) break;
  }
  return tokens;
}

// One row of the rule table; its name also becomes the test's name, so it must be unique and made
// of letters, digits and underscores.
struct LexCase {
  const char* name;
  std::string script;
  Tokens expected;
};

// Every lexical rule, one case each; the names say which.
const LexCase kLexCases[] = {
    {"Empty", "", {}},
    {"OnlyBlanks", " \t\r\n  ", {}},
    {"VerticalTabAndFormFeedAreOrdinary", "a\x0b b\x0c ", {"a\x0b", "b\x0c"}},
    {"SemicolonGluedToWordIsLost", "file a.bmp;", {"file", "a.bmp"}},
    {"SemicolonAfterBlankIsToken", "file a.bmp ;\n", {"file", "a.bmp", ";"}},
    {"BraceGluedToWordIsLost", "loop}", {"loop"}},
    {"BracesAlone", "{}", {"{", "}"}},
    {"Semicolons", ";;", {";", ";"}},
    {"EmptyQuotes", "\"\"", {""}},
    {"EmptyQuotesThenWord", "\"\"x ", {"", "x"}},
    {"LoneSlashIsToken", "a / b\n", {"a", "/", "b"}},
    {"SlashGluedToWordIsLost", "a/b\n", {"a", "b"}},
    {"StarBeforeSlashIsNoComment", "x */ y\n", {"x", "*", "y"}},
    {"BlockComment", "/* a */b\n", {"b"}},
    {"OpeningStarClosesBlockComment", "/*/ x\n", {"x"}},
    {"EmptyBlockCommentInsideWord", "a/**/b ", {"ab"}},
    {"BlockCommentInsideWord", "a/*x*/b ", {"ab"}},
    {"StarsInsideBlockComment", "/* ** */x ", {"x"}},
    {"LineCommentLfContinuesWord", "a//x\nb c\n", {"ab", "c"}},
    {"LineCommentCrLfEndsWord", "a//x\r\nb c\r\n", {"a", "b", "c"}},
    {"LineCommentAfterBlank", "a // note\nb ", {"a", "b"}},
    {"OpenQuoteAtEndIsDropped", "a \"open quote", {"a"}},
    {"LastWordIsDropped", "a last", {"a"}},
    {"HighBytesStay", "caf\xE9 \x7E\x7F \x80\xFF ", {"caf\xE9", "\x7E\x7F", "\x80\xFF"}},
    {"LineBreakInsideQuotes", "\"a\nb\" ", {"a\nb"}},
    {"TabInsideQuotes", "\"a\tb\"", {"a\tb"}},
    {"CommentInsideQuotes", "\"a/*b*/c\"", {"ac"}},
    {"QuotesInsideWord", "ab\"c d\"e ", {"abc d", "e"}},
    {"QuoteEndsTokenAtOnce", "\"a b\"c ", {"a b", "c"}},
    {"PunctuationInsideQuotesEndsToken", "\"a;b\" ", {"a"}},
    {"SemicolonInOpenQuoteWithNothingGathered", "\";", {";"}},
    {"SlashInsideQuotesEndsTheWord", "\"dir/x.bin\" ", {"dir"}},
    {"NulEndsText", std::string("a b\0c d ", 8), {"a"}},
    {"ByteOrderMarkAtTheStartIsNoText",
     "\xEF\xBB\xBF"
     "chunk x ",
     {"chunk", "x"}},
    {"ByteOrderMarkElsewhereIsOrdinary",
     "a \xEF\xBB\xBF"
     "b ",
     {"a",
      "\xEF\xBB\xBF"
      "b"}},
    {"NulAfterToken", std::string("a \0b ", 5), {"a"}},
    {"EndInsideLineComment", "a //comment", {"a"}},
    {"EndInsideBlockComment", "a /* open", {"a"}},
    {"EndRightAfterCommentOpener", "a /*", {"a"}},
    {"EndInsideCommentWithinWord", "ab/*x", {}},
    {"TypicalScript",
     "chunk out.chk { picture hero { file hero.bmp ; opacity 0.5 ; } data level { file level.dat ; "
     "} }",
     {"chunk",    "out.chk", "{",       "picture",   "hero", "{", "file",
      "hero.bmp", ";",       "opacity", "0.5",       ";",    "}", "data",
      "level",    "{",       "file",    "level.dat", ";",    "}", "}"}},
};

// Lets gtest print a failing case by its name rather than by its bytes.
std::ostream& operator<<(std::ostream& os, const LexCase& c) {
  return os << c.name;
}

class LexTest : public ::testing::TestWithParam<LexCase> {};

TEST_P(LexTest, GivesTokens) {
  EXPECT_EQ(tokensOf(GetParam().script), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rules, LexTest, ::testing::ValuesIn(kLexCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Once nextToken has returned null, later calls keep returning null, whether the text ended in a
// word, a line comment, an open block comment, nothing or an open quote.
TEST(ScriptReader, KeepsGivingNoTokenAfterTheEnd) {
  for (std::string_view text : {"a b", "a // c", "a /* c", "", "\"x"}) {
    ScriptReader reader = ScriptReader::fromText(text);
    while (reader.nextToken() != nullptr) {
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(reader.nextToken(), nullptr) << text;
  }
}

// 255 'x' fit exactly and are not cut. 300 'w' give 255 with tokenWasCut set, and the other 45 are
// skipped so "next" follows. A quoted run of 256 'q' is cut the same way. 200 'c', a comment, then
// 100 'd' join into one word: the comment adds no bytes, so the first 55 'd' fill it to 255.
TEST(ScriptReader, CutsLongTokensAndStaysInStep) {
  const std::string longWord(300, 'w');
  const std::string exact(255, 'x');
  const std::string script = exact + " " + longWord + " next \"" + std::string(256, 'q') + "\" " +
                             std::string(200, 'c') + "/* note */" + std::string(100, 'd') + " end ";
  ScriptReader reader = ScriptReader::fromText(script);

  ASSERT_NE(reader.nextToken(), nullptr);
  EXPECT_EQ(reader.token(), exact);
  EXPECT_FALSE(reader.tokenWasCut());

  ASSERT_NE(reader.nextToken(), nullptr);
  EXPECT_EQ(reader.token(), std::string(255, 'w'));
  EXPECT_TRUE(reader.tokenWasCut());

  ASSERT_NE(reader.nextToken(), nullptr);
  EXPECT_EQ(reader.token(), "next");
  EXPECT_FALSE(reader.tokenWasCut());

  ASSERT_NE(reader.nextToken(), nullptr);
  EXPECT_EQ(reader.token(), std::string(255, 'q'));
  EXPECT_TRUE(reader.tokenWasCut());

  ASSERT_NE(reader.nextToken(), nullptr);
  EXPECT_EQ(reader.token(), std::string(200, 'c') + std::string(55, 'd'));
  EXPECT_TRUE(reader.tokenWasCut());

  ASSERT_NE(reader.nextToken(), nullptr);
  EXPECT_EQ(reader.token(), "end");
  // "end" comes out only because a blank follows it; a last word with nothing after it is dropped.
  EXPECT_EQ(reader.nextToken(), nullptr);
}

// Lines and columns count from 1. A \n, a \r\n or a lone \r each end one line, a tab counts as one
// column, and a block comment that spans a newline moves later tokens to the next line.
TEST(ScriptReader, GivesTokenPositions) {
  ScriptReader reader =
      ScriptReader::fromText("chunk out.chk\n  picture\r\n\t  hero\rx /*\n*/ \"q\" ; end");
  struct Expected {
    const char* token;
    std::size_t line, column;
  };
  const Expected expected[] = {{"chunk", 1, 1}, {"out.chk", 1, 7}, {"picture", 2, 3},
                               {"hero", 3, 4},  {"x", 4, 1},       {"q", 5, 4},
                               {";", 5, 8}};
  for (const Expected& e : expected) {
    ASSERT_NE(reader.nextToken(), nullptr);
    EXPECT_EQ(reader.token(), e.token);
    EXPECT_EQ(reader.tokenPosition().line, e.line) << e.token;
    EXPECT_EQ(reader.tokenPosition().column, e.column) << e.token;
  }
}

}  // namespace
