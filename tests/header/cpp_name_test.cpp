// How ids, folders and chunk file names become C++ names in the header.
#include "header/cpp_name.h"

#include <gtest/gtest.h>

namespace {

TEST(CppName, MapsWhatCannotBeInAnIdentifier) {
  const struct {
    const char* name;
    bool topLevel;
    const char* mapped;
  } cases[] = {
      {"hero", false, "hero"},
      {"Hero_2", false, "Hero_2"},
      {"big photo", false, "big_photo"},
      {"sprite-sheet.v2", false, "sprite_sheet_v2"},
      {"a  -  b", false, "a_b"},  // no "__", which C++ reserves
      {"a__b", false, "a_b"},
      {"1up", false, "n1up"},
      {"_hidden", false, "n_hidden"},  // "_X" is reserved too
      {"-x", false, "n_x"},
      {"", false, "n"},
      {"h\xc3\xa9ros", false, "h_ros"},
      {"class", false, "class_"},
      {"and", false, "and_"},
      {"co_await", false, "co_await_"},
      {"linux", false, "linux_"},  // a macro in GNU modes
      {"NULL", false, "NULL_"},
      {"interface", false, "interface_"},
      {"chunkfile", false, "chunkfile"},
      {"chunkfile", true, "chunkfile_"},  // at the top it would reopen the library's namespace
      {"std", true, "std_"},
      {"assets", true, "assets"},
  };
  for (const auto& c : cases) EXPECT_EQ(cppName(c.name, c.topLevel), c.mapped) << c.name;
  EXPECT_EQ(numberedName("hero", 2), "hero_2");
  EXPECT_EQ(numberedName("class_", 3), "class_3");
}

}  // namespace
