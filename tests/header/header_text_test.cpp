// The header's text: namespaces from chunk files and folders, constants in
// file order with their index, ids as exact literals, and names made
// distinct, with a warning, where two come to one.
#include "header/header_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/capturing_console.h"

namespace {

using chunkfile::RecordKind;

TEST(HeaderText, NamesEveryRecordOnceInItsFolder) {
  const std::vector<PackedChunkFile> packed = {
      {"levels\\game.chk",
       "levels/game.chk",
       {
           {"hero", RecordKind::Picture, 0},
           {"sprites\\hero", RecordKind::Picture, 0},
           {"sprites", RecordKind::Data, 0},  // the folder has the name: numbered
           {"hero", RecordKind::Wave, 0},     // a second record with the id: numbered
           {"1up?", RecordKind::Data, 0},
           {"class", RecordKind::Data, 0},
           {"caf\xc3\xa9", RecordKind::Data, 0},
           {"my sprites\\a", RecordKind::Data, 0},
           {"my-sprites\\a", RecordKind::Data, 0},  // another folder, one name
           {"\\sprites\\\\tail\\", RecordKind::Data, 0},
       }},
      {"other\\game.chk", "other/game.chk", {{"x", RecordKind::Data, 0}}},
      {"chunkfile.chk", "chunkfile.chk", {}},
  };
  CapturingConsole console;
  Diagnostics diagnostics(console, "s.chs");
  EXPECT_EQ(headerText(packed, diagnostics),
            "// The records of the chunk files that chunkc packed, each a constant with its id,\n"
            "// kind and index in its chunk file, for chunkfile::Archive::find. Written by\n"
            "// chunkc --header, and written again only when it changes. Do not edit.\n"
            "#pragma once\n"
            "\n"
            "#include <chunkfile/record_name.h>\n"
            "\n"
            "// levels?game.chk: 10 records\n"
            "namespace game {\n"
            "inline constexpr ::chunkfile::RecordName hero{\"hero\", "
            "::chunkfile::RecordKind::Picture, 0};\n"
            "namespace sprites {\n"
            "inline constexpr ::chunkfile::RecordName hero{\"sprites\\\\hero\", "
            "::chunkfile::RecordKind::Picture, 1};\n"
            "inline constexpr ::chunkfile::RecordName tail{\"\\\\sprites\\\\\\\\tail\\\\\", "
            "::chunkfile::RecordKind::Data, 9};\n"
            "}  // namespace sprites\n"
            "inline constexpr ::chunkfile::RecordName sprites_2{\"sprites\", "
            "::chunkfile::RecordKind::Data, 2};\n"
            "inline constexpr ::chunkfile::RecordName hero_2{\"hero\", "
            "::chunkfile::RecordKind::Wave, 3};\n"
            "inline constexpr ::chunkfile::RecordName n1up_{\"1up\\?\", "
            "::chunkfile::RecordKind::Data, 4};\n"
            "inline constexpr ::chunkfile::RecordName class_{\"class\", "
            "::chunkfile::RecordKind::Data, 5};\n"
            "inline constexpr ::chunkfile::RecordName caf_{\"caf\\303\\251\", "
            "::chunkfile::RecordKind::Data, 6};\n"
            "namespace my_sprites {\n"
            "inline constexpr ::chunkfile::RecordName a{\"my sprites\\\\a\", "
            "::chunkfile::RecordKind::Data, 7};\n"
            "}  // namespace my_sprites\n"
            "namespace my_sprites_2 {\n"
            "inline constexpr ::chunkfile::RecordName a{\"my-sprites\\\\a\", "
            "::chunkfile::RecordKind::Data, 8};\n"
            "}  // namespace my_sprites_2\n"
            "}  // namespace game\n"
            "\n"
            "// other?game.chk: 1 record\n"
            "namespace game_2 {\n"
            "inline constexpr ::chunkfile::RecordName x{\"x\", ::chunkfile::RecordKind::Data, 0};\n"
            "}  // namespace game_2\n"
            "\n"
            "// chunkfile.chk: 0 records\n"
            "namespace chunkfile_ {\n"
            "}  // namespace chunkfile_\n");
  EXPECT_EQ(console.stderrText,
            "chunkc: warning: the id 'sprites' is game::sprites_2 in the header, as "
            "game::sprites names the folder 'sprites'\n"
            "chunkc: warning: the id 'hero' is game::hero_2 in the header, as game::hero names "
            "the id 'hero'\n"
            "chunkc: warning: the folder 'my-sprites' of the id 'my-sprites\\a' is the namespace "
            "game::my_sprites_2 in the header, as game::my_sprites names the folder 'my sprites'\n"
            "chunkc: warning: the chunk file 'other\\game.chk' is the namespace game_2 in the "
            "header, as game is that of the chunk file 'levels\\game.chk'\n");
}

}  // namespace
