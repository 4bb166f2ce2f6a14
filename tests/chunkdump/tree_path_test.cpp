// Where chunkdump --extract --tree puts each record: the parts of its path,
// made safe, and numbers for paths given out before.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tree_path.h"

namespace {

using Parts = std::vector<std::string>;

struct PartsCase {
  std::string path;
  std::optional<Parts> parts;
};

TEST(TreeParts, KeepsTheFoldersAndNothingThatLeavesThem) {
  const PartsCase cases[] = {
      {"sprites\\hero.bmp", Parts{"sprites", "hero.bmp"}},
      {"a/b\\c.wav", Parts{"a", "b", "c.wav"}},
      {"hero.bmp", Parts{"hero.bmp"}},
      {"a\\\\.\\b\\", Parts{"a", "b"}},
      {"my sprites\\Hero 2.BMP", Parts{"my sprites", "Hero 2.BMP"}},
      {"caf\xc3\xa9\\a:b*?.png", Parts{"caf__", "a_b__.png"}},
      {"x\x01\x1b[2J\\end.", Parts{"x___2J", "end_"}},
      {"con\\nul.txt\\COM1.wav\\com10", Parts{"_con", "_nul.txt", "_COM1.wav", "com10"}},
      {".hidden\\...", Parts{".hidden", ".._"}},
      // What would leave the folder keeps no part at all.
      {"", std::nullopt},
      {"\\", std::nullopt},
      {"\\windows\\x.dll", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"C:\\game\\x.bmp", std::nullopt},
      {"c:x.bmp", std::nullopt},
      {"\\\\server\\share\\x", std::nullopt},
      {"..\\x.bmp", std::nullopt},
      {"a\\..\\..\\x.bmp", std::nullopt},
      {"a/..", std::nullopt},
      {".\\.", std::nullopt},
  };
  for (const PartsCase& c : cases) EXPECT_EQ(treeParts(c.path), c.parts) << c.path;
}

TEST(TreeNames, NumbersEachPathGivenOutBefore) {
  TreeNames names;
  const std::pair<Parts, Parts> claims[] = {
      {{"s", "hero.bmp"}, {"s", "hero.bmp"}},
      {{"s", "hero.bmp"}, {"s", "hero-2.bmp"}},
      {{"S", "HERO.bmp"}, {"S", "HERO-3.bmp"}},  // one file where case does not count
      {{"s", "hero-2.bmp"}, {"s", "hero-2-2.bmp"}},
      {{"hero.bmp"}, {"hero.bmp"}},  // another folder
      {{".hidden"}, {".hidden"}},
      {{".hidden"}, {".hidden-2"}},
      {{"noext"}, {"noext"}},
      {{"noext"}, {"noext-2"}},
      {{"s"}, {"s-2"}},  // the name of a folder given out
      {{"a.b", "c"}, {"a.b", "c"}},
      {{"a.b"}, {"a-2.b"}},
  };
  for (const auto& [asked, given] : claims) EXPECT_EQ(names.claim(asked), given) << asked.back();
}

}  // namespace
