// A name written by scriptToken reads back, as the script reader cuts
// tokens, as that one name and nothing else; a name no spelling gives back
// is refused with the rule that breaks it.
#include "scan/script_token.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/script_reader.h"

namespace {

TEST(ScriptToken, ReadsBackAsTheSameOneToken) {
  const std::vector<std::string> names = {
      "hero",
      "assets\\sprites\\hero.bmp",
      "my hero",
      "tab\there",
      " lead and trail ",
      "",
      "data",  // a keyword is no statement where an argument stands
      "x*y",
      "a-b_c.d,e=f(g)[h]#i'j",
      "\xc3\xa9t\xc3\xa9",  // bytes beyond ASCII are ordinary
      std::string(255, 'n'),
  };
  for (const std::string& name : names) {
    std::string why;
    const std::optional<std::string> token = scriptToken(name, why);
    ASSERT_TRUE(token) << name << ": " << why;
    // As a statement's argument, between words, as the scan writes it.
    ScriptReader reader = ScriptReader::fromText("file " + *token + " ;\n");
    std::vector<std::string> read;
    while (reader.nextToken() != nullptr) {
      read.emplace_back(reader.token());
      EXPECT_FALSE(reader.tokenHasNotes()) << name;
    }
    EXPECT_EQ(read, (std::vector<std::string>{"file", name, ";"}));
  }
}

TEST(ScriptToken, RefusesWhatTheLexicalRulesBreak) {
  const struct {
    std::string name;
    const char* why;
  } refused[] = {
      {"say \"hi\"", "a script cannot hold a '\"' in a word"},
      {"a/b", "'/' ends a word in a script (and '//' and '/*' start comments)"},
      {"a//b", "'/' ends a word in a script (and '//' and '/*' start comments)"},
      {"a/*b*/", "'/' ends a word in a script (and '//' and '/*' start comments)"},
      {"a;b", "';' ends a word in a script"},
      {"{a", "'{' ends a word in a script"},
      {"a}", "'}' ends a word in a script"},
      {"two\nlines", "it holds a line break, which would split chunkc's lines on standard output"},
      {"cr\rhere", "it holds a line break, which would split chunkc's lines on standard output"},
      {std::string("nul\0byte", 8), "a NUL byte ends a script"},
      {std::string(256, 'n'), "it is longer than 255 bytes, the most a word of a script holds"},
  };
  for (const auto& c : refused) {
    std::string why;
    EXPECT_FALSE(scriptToken(c.name, why)) << c.name;
    EXPECT_EQ(why, c.why) << c.name;
  }
}

}  // namespace
