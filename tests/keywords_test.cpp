#include "compiler/keywords.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace {

TEST(Keywords, EveryKeywordInAnyLetterCase) {
  for (std::size_t i = 1; i < std::size(kKeywordNames); ++i) {
    const auto keyword = static_cast<Keyword>(i);
    std::string lower(kKeywordNames[i]);
    std::string upper = lower;
    std::string mixed = lower;
    for (std::size_t j = 0; j < upper.size(); ++j) {
      if (upper[j] >= 'a' && upper[j] <= 'z') upper[j] = static_cast<char>(upper[j] - 32);
      if (j % 2 == 0) mixed[j] = upper[j];
    }
    EXPECT_EQ(lookupKeyword(lower), keyword) << lower;
    EXPECT_EQ(lookupKeyword(upper), keyword) << upper;
    EXPECT_EQ(lookupKeyword(mixed), keyword) << mixed;
  }
}

TEST(Keywords, OnlyAsciiLettersFold) {
  for (const char* word : {"texture", "", "chunks", "chun", "c\xC8unk", "d\xC1ta", "file\x01", "{{",
                           "layertypE ", "DAT\xC1", "wav\xC5", "l\xCF\xCFp", "mask\xA0"}) {
    EXPECT_EQ(lookupKeyword(word), Keyword::None) << word;
  }
  // 0xC1 would be 'A' with bit 5 cleared in Latin-1; only ASCII folds.
  EXPECT_EQ(lookupKeyword("DATA"), Keyword::Data);
  EXPECT_EQ(lookupKeyword("LayerType"), Keyword::LayerType);
}

class Dispatch : public test::ScratchTest {};

// A word that is no keyword is skipped alone: the word after it is the next
// statement, and a statement's argument is simply the next token.
TEST_F(Dispatch, SkipsUnknownWordsAndTakesAnyTokenAsArgument) {
  write("a.bin", "abc");
  auto r = compile("CHUNK out.chk texture DATA d FILE a.bin } }");
  EXPECT_EQ(r.out, "creating chunk file out.chk - \nd : data a.bin saved. 3 bytes\n");
  EXPECT_EQ(r.status, 0);

  r = compile("data x file } ");
  EXPECT_EQ(std::string(state_.path.data()), "}");
  EXPECT_EQ(state_.pending, PendingRecord::Data);
}

TEST_F(Dispatch, StatementWithoutArgumentAtTheEndEndsTheRun) {
  for (const char* script : {"chunk", "chunk out.chk picture", "data", "file \"open"}) {
    auto r = compile(script);
    EXPECT_EQ(r.status, 0) << script;
  }
}

}  // namespace
