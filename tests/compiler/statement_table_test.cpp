// How tokens become statements: keywords in any ASCII letter case, every
// other word skipped on its own, and an argument that is simply the next
// token.
#include <gtest/gtest.h>

#include <string>

#include "compiler/statement_table.h"
#include "support/test_support.h"

namespace {

using test::f32le;
using test::f64le;
using test::field;
using test::recordHead;
using test::u32le;

class Dispatch : public test::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    write("a.bin", "abc");
  }
};

TEST_F(Dispatch, RecordKeywordsInAnyLetterCase) {
  auto r = compile("ChUnK out.chk { PICTURE p FiLe a.bin ; } WAVE w } Data d } }\n");
  EXPECT_EQ(r.out,
            "creating chunk file out.chk - \n"
            "p : picture a.bin saved. 3+148 bytes\n"
            "w : wave a.bin saved. 3+32 bytes\n"
            "d : data a.bin saved. 3 bytes\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST_F(Dispatch, PropertyKeywordsInAnyLetterCase) {
  compile(
      "chunk out.chk\n"
      "picture p file a.bin LAYERTYPE Light OPACITY 0.5 COLORKEY ff SysMem }\n"
      "wave w VOLUME 2 BALANCE -1 LoOp }\n"
      "picture q MASK 00ff00 }\n"
      "}\n");
  const auto records = test::splitRecords(read("out.chk"));
  ASSERT_EQ(records.size(), 3U);
  const std::string flags = u32le(0x04 | 0x08 | 0x20);
  EXPECT_EQ(records[0].properties.substr(0, 20),
            flags + u32le(1) + f32le(0.5F) + u32le(0xff) + u32le(1));
  EXPECT_EQ(records[1].properties, flags + u32le(1) + f64le(2) + f64le(-1) + u32le(1) + u32le(0));
  // The wave's volume and balance carry over into the picture's words.
  EXPECT_EQ(records[2].properties.substr(8, 8), f64le(2).substr(0, 4) + u32le(0x00ff00));
}

// Each word stands where a keyword would change the record: as one that
// takes an argument it would take "b", as one that takes none it would set
// a property. Skipped, the record is the plain picture "a".
TEST_F(Dispatch, WordsThatAreNoKeywordAreSkippedAlone) {
  const char* const words[] = {
      "texture", "chunks",  "chun",       "c\xC8unk", "d\xC1ta", "file\x01",   "{{",
      "DAT\xC1", "wav\xC5", "l\xCF\xCFp", "mask\xA0", "SYSMEMS", "\"loop x\"", "/*x*/y",
  };
  for (const char* word : words) {
    auto r =
        test::compileText(std::string("chunk out.chk picture a file a.bin ") + word + " b }\n");
    EXPECT_EQ(r.out, "creating chunk file out.chk - \na : picture a.bin saved. 3+148 bytes\n")
        << word;
    EXPECT_EQ(read("out.chk"),
              "CHNK" + recordHead("a", "a.bin", 1, 151) + std::string(148, '\0') + "abc")
        << word;
  }
}

TEST_F(Dispatch, ArgumentIsSimplyTheNextToken) {
  // The first '}' is the path; the second ends the record and tries it.
  auto r = compile("chunk out.chk data x file } }\n");
  EXPECT_EQ(r.out, "creating chunk file out.chk - \n(ID:x)} : unable to open file\n");
  // A keyword as identifier: "data" names the record, it starts none.
  r = compile("chunk out.chk picture data file a.bin } }\n");
  EXPECT_EQ(r.out, "creating chunk file out.chk - \ndata : picture a.bin saved. 3+148 bytes\n");
}

struct EndCase {
  const char* script;
  const char* out;
  std::size_t chunkFileSize;  // 0: none is created
  const char* err;            // the warning about what the end cut off
};

// A statement whose argument would come after the last token ends the run
// there, as the end of the script does; the exit status stays 0.
TEST_F(Dispatch, StatementWithoutArgumentAtTheEndEndsTheRun) {
  const EndCase cases[] = {
      {"chunk", "", 0,
       "test.chs:1:1: warning: 'chunk' is the very last thing in the script and is not read; "
       "end the script with a line break\n"},
      {"chunk out.chk data d file a.bin } picture",
       "creating chunk file out.chk - \nd : data a.bin saved. 3 bytes\n", 4 + 264 + 3,
       "test.chs:1:35: warning: 'picture' is the very last thing in the script and is not "
       "read; end the script with a line break\n"},
      {"data", "", 0,
       "test.chs:1:1: warning: 'data' is the very last thing in the script and is not read; "
       "end the script with a line break\n"},
      {"file \"open", "", 0,
       "test.chs:1:6: warning: the script ends inside this quoted text: it has no closing '\"' "
       "and is not read\n"},
  };
  for (const EndCase& c : cases) {
    std::filesystem::remove("out.chk");
    auto r = test::compileText(c.script);
    EXPECT_EQ(r.out, c.out) << c.script;
    EXPECT_EQ(r.err, c.err) << c.script;
    EXPECT_EQ(r.status, 0) << c.script;
    EXPECT_EQ(read("out.chk").size(), c.chunkFileSize) << c.script;
  }
}

}  // namespace

namespace {

// The keyword a word most likely misspells: a byte missing, added or
// changed, or two neighbours swapped (two such slips for keywords longer
// than four bytes), letter case aside; digits and other bytes count as
// slips like letters.
TEST(NearMiss, FindsTheKeywordAWordMisspells) {
  const struct {
    const char* word;
    const char* keyword;  // "" for none
  } cases[] = {
      {"dta", "data"},
      {"daat", "data"},
      {"DATA1", "data"},
      {"d@ta", "data"},
      {"fiel", "file"},
      {"f1le", "file"},
      {"fil", "file"},
      {"lop", "loop"},
      {"looop", "loop"},
      {"pictrue", "picture"},
      {"Pcture", "picture"},
      {"pictures", "picture"},
      {"picure1", "picture"},
      {"layertyp", "layertype"},
      {"LayerTipe", "layertype"},
      {"colrkey", "colorkey"},
      {"colourkey", "colorkey"},
      {"opacty", "opacity"},
      {"sysmen", "sysmem"},
      {"balanse", "balance"},
      {"volum", "volume"},
      {"chnk", "chunk"},
      {"chunks", "chunk"},
      // Too far from every keyword.
      {"texture", ""},
      {"lp", ""},
      {"dt", ""},
      {"fxyz", ""},
      {"12345", ""},
      {"compress", ""},
      {"pctr", ""},
      {"", ""},
      {"data", ""},
  };
  for (const auto& c : cases) {
    const Statement* found = nearMissStatement(c.word);
    EXPECT_EQ(found == nullptr ? std::string() : std::string(found->keyword), c.keyword) << c.word;
  }
}

}  // namespace
