// Warnings: each common mistake in a script is pointed out at its position,
// and nothing else of the run changes: the same standard output, chunk files
// and exit status as without the warning. A correct script gets none.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// One row of the Mistakes table: the script to compile, the exact standard output and standard
// error it must give, and the exit status; err holds every message in order, so one extra or
// missing warning fails the row.
struct MistakeCase {
  // Also becomes the test's name once each byte that is not a letter or digit is replaced by '_',
  // so names must still differ after that mapping, since gtest refuses two parameters with one
  // name.
  const char* name;
  std::string script;
  std::string out;
  std::string err;
  int status;
};

// Lets gtest print a failing row by its name alone instead of dumping the bytes of the whole
// struct with its long scripts.
std::ostream& operator<<(std::ostream& os, const MistakeCase& c) {
  return os << c.name;
}

// The sources of the clean game script below, with their sizes.
struct GameSource {
  // Spelled with backslashes, as the script names the source and as the saved line prints it back.
  const char* scriptPath;
  // Written with '/' so that SetUp can create the directories and the file on disk.
  const char* path;  // as the test writes it
  // The number of 's' bytes SetUp writes, which the saved line reports: 7 for kHero gives "7+148
  // bytes" as a picture.
  std::size_t size;
};
const GameSource kHero{"assets\\sprites\\hero walk.bmp", "assets/sprites/hero walk.bmp", 7};
const GameSource kGlow{"assets\\sprites\\glow.bmp", "assets/sprites/glow.bmp", 4};
const GameSource kJump{"assets\\sounds\\jump.wav", "assets/sounds/jump.wav", 5};
const GameSource kTheme{"assets\\music\\main theme.wav", "assets/music/main theme.wav", 6};
const GameSource kLevel{"assets\\levels\\level1.dat", "assets/levels/level1.dat", 3};
const GameSource kLevel2{"assets\\levels\\level 2.dat", "assets/levels/level 2.dat", 2};
// SetUp walks this list to create every source of the game script; a source that a GameRecords
// entry points to but that is missing here would not exist when the script is compiled.
const GameSource kGameSources[] = {kHero, kGlow, kJump, kTheme, kLevel, kLevel2};

// The records of one kind in a group of the game script: the first ten
// numbers, each with what its block holds and the source that it packs
// (the path carries over to those whose block names none).
struct GameRecords {
  // cleanGameScript tests its first letter, 'd', to pick the one record whose keyword is written
  // in capitals.
  const char* kind;  // its keyword, and how the saved line names it
  // Appended to the source's size in the saved line: "+148" for pictures, "+32" for waves and
  // nothing for data, so level1.dat gives "3 bytes".
  const char* properties;
  // The prefix of each record's id; cleanGameScript adds the group and the index, as in
  // sprite_3_5.
  const char* id;
  // Placed between the record's braces; an empty string gives "{ }", a record that carries
  // everything over from the one before. Index i pairs with sources[i].
  const char* bodies[10];
  // Because an empty body keeps the last path, each entry repeats the source last named: picture 5
  // names glow.bmp, so pictures 5 to 9 all point to kGlow.
  const GameSource* sources[10];
};

// A quoted path with a blank, and all four picture properties set in the first record, so the nine
// pictures after it carry them over.
constexpr const char* kFirstPicture =
    " file \"assets\\sprites\\hero walk.bmp\" ; layertype addition ; opacity 0.75 ; colorkey "
    "ff00ff ;";

// The order picture, wave, data is the order in which each group writes its records, and so the
// order of the expected saved lines. The sixth picture body splits its path with a block comment,
// which must still read as glow.bmp; the ninth writes "LayerType" in mixed case and ends in a
// comment.
const GameRecords kGameKinds[] = {
    {"picture",
     "+148",
     "sprite",
     {kFirstPicture, "", "", "", "", " file assets\\sprites\\gl/* the glow */ow.bmp ; sysmem ;", "",
      "", " LayerType light ; mask 00ff00 ; /* drawn lighter */", ""},
     {&kHero, &kHero, &kHero, &kHero, &kHero, &kGlow, &kGlow, &kGlow, &kGlow, &kGlow}},
    {"wave",
     "+32",
     "sound",
     {" file assets\\sounds\\jump.wav ; volume 0.8 ; balance -0.25 ;", "", "", " loop ;", "", "",
      " file \"assets\\music\\main theme.wav\" ; volume 0.5 ; loop ;", "", "", ""},
     {&kJump, &kJump, &kJump, &kJump, &kJump, &kJump, &kTheme, &kTheme, &kTheme, &kTheme}},
    {"data",
     "",
     "level",
     {" file assets\\levels\\level1.dat ; /* the tile map */", "", "", "",
      " file \"assets\\levels\\level 2.dat\" ;", "", "", "", "", ""},
     {&kLevel, &kLevel, &kLevel, &kLevel, &kLevel2, &kLevel2, &kLevel2, &kLevel2, &kLevel2,
      &kLevel2}},
};

// A correct script as an asset tool writes one for a game: 300 records in
// groups of 10 pictures, 10 sounds and 10 data files. The first of each
// group sets its kind's properties and the rest carry them over; paths
// carry over; comments stand anywhere, one inside a path; paths and ids are
// quoted where they hold blanks; keywords come in any case. It draws no
// warning at all.
MistakeCase cleanGameScript() {
  // Opens with a line comment and gives the chunk file its own '{'; the closing '}' is added when
  // the case is returned.
  std::string script = "// The game's assets, as the asset tool writes them.\nchunk game.chk\n{\n";
  // Each record then adds one saved line to this creation line.
  std::string out = "creating chunk file game.chk - \n";
  // Ten groups of three kinds with ten records each, 300 records in all; ids stay unique because
  // each one holds both its group and its index.
  for (int group = 0; group < 10; ++group) {
    // A line comment of its own in each group, which must draw nothing.
    script += "    // level " + std::to_string(group) + "\n";
    for (const GameRecords& kind : kGameKinds) {
      for (std::size_t i = 0; i < 10; ++i) {
        // For example level_2_7 for the data record with index 7 in group 2.
        const std::string id =
            std::string(kind.id) + "_" + std::to_string(group) + "_" + std::to_string(i);
        // One data record of each group has its keyword in capitals.
        const char* keyword = kind.kind[0] == 'd' && i == 4 ? "DATA" : kind.kind;
        // Every body starts with a blank and " }" adds one before the brace, so no '}' or ';' is
        // glued to a word, which would draw the glued-brace warning. An empty body gives "
        // picture sprite_0_1 {  }".
        script += std::string("    ") + keyword + " " + id + " {" + kind.bodies[i] + " }\n";
        // Each sources array has ten entries and none is null, so i from 0 to 9 always finds one.
        const GameSource& source = *kind.sources[i];
        // The saved line always uses the lowercase kind, even where the keyword was "DATA", and
        // the backslash path, as in "sprite_0_0 : picture assets\sprites\hero walk.bmp saved.
        // 7+148 bytes".
        out += id + " : " + kind.kind + " " + source.scriptPath + " saved. " +
               std::to_string(source.size) + kind.properties + " bytes\n";
      }
    }
  }
  // Empty standard error and status 0: the clean script must draw no warning and no error at all.
  return {"clean game script", script + "}\n", out, "", 0};
}

// Standard output and exit status are those the script gave before it had
// warnings; errors appear where the mistake also causes one.
const MistakeCase kMistakes[] = {
    {"glued brace",
     "chunk out.chk\n"
     "data a { file a.bin}\n"
     "data b { file b.bin ; }\n"
     "}\n",
     "creating chunk file out.chk - \n"
     "b : data b.bin saved. 2 bytes\n",
     "test.chs:2:15: warning: '}' glued to 'a.bin' is dropped; put a blank before it\n"
     "test.chs:3:1: warning: record 'a' is dropped: no '}' ended it before data 'b'\n",
     0},
    {"glued semicolon",
     "chunk out.chk\n"
     "data a { file a.bin; }\n"
     "}\n",
     "creating chunk file out.chk - \n"
     "a : data a.bin saved. 3 bytes\n",
     "test.chs:2:15: warning: ';' glued to 'a.bin' is dropped; put a blank before it\n", 0},
    {"missing brace",
     "chunk out.chk\n"
     "data a { file a.bin ;\n"
     "data b { file b.bin ; }\n"
     "}\n",
     "creating chunk file out.chk - \n"
     "b : data b.bin saved. 2 bytes\n",
     "test.chs:3:1: warning: record 'a' is dropped: no '}' ended it before data 'b'\n", 0},
    {"record open at the end",
     "chunk out.chk\n"
     "data a { file a.bin ;\n",
     "creating chunk file out.chk - \n",
     "test.chs:2:1: warning: record 'a' is still open at the end of the script and is not written: "
     "no '}' ends it\n",
     0},
    {"chunk while open",
     "chunk one.chk\n"
     "data a { file a.bin ;\n"
     "chunk two.chk\n",
     "creating chunk file one.chk - \n"
     "creating chunk file two.chk - \n",
     "test.chs:3:1: warning: record 'a' is dropped: no '}' ended it before chunk 'two.chk'\n", 0},
    {"typo of data",
     "chunk out.chk\n"
     "dta b { file b.bin ; }\n"
     "data c { file a.bin ; }\n"
     "}\n",
     "creating chunk file out.chk - \n",
     "test.chs:2:1: warning: 'dta' is no statement and is skipped; did you mean 'data'?\n"
     "test.chs:2:22: warning: '}' closes chunk file 'out.chk' while 1 '{' is open: is a record "
     "statement misspelt? ('dta' at 2:1 was skipped)\n"
     "test.chs:3:23: error: record 'c' (a.bin) not written: no chunk file is open (the '}' at "
     "2:22 closed 'out.chk')\n",
     1},
    // The chunk file's own braces, and the 'cursor' that the skipped
    // 'pictrue' seems to take; only the first record that misses the chunk
    // file says where it was closed.
    {"misspelt record keyword",
     "chunk out.chk\n"
     "{\n"
     "    picture a { file a.bin ; }\n"
     "    pictrue cursor { file b.bin ; }\n"
     "    data c { file a.bin ; }\n"
     "    data d { file a.bin ; }\n"
     "}\n",
     "creating chunk file out.chk - \n"
     "a : picture a.bin saved. 3+148 bytes\n",
     "test.chs:4:5: warning: 'pictrue' is no statement and is skipped; did you mean "
     "'picture'?\n"
     "test.chs:4:35: warning: '}' closes chunk file 'out.chk' while 2 '{' are open: is a record "
     "statement misspelt? ('pictrue' at 4:5 was skipped)\n"
     "test.chs:5:27: error: record 'c' (a.bin) not written: no chunk file is open (the '}' at "
     "4:35 closed 'out.chk')\n"
     "test.chs:6:27: error: record 'd' (a.bin) not written: no chunk file is open\n",
     1},
    // Braces left open by mistakes that are warned about already, and a
    // record's braces in a chunk file written without any, draw nothing more.
    {"brace of a dropped record",
     "chunk out.chk\n"
     "data a { file a.bin ;\n"
     "data b { file b.bin ; }\n"
     "}\n"
     "chunk two.chk data c { file a.bin ; } }\n",
     "creating chunk file out.chk - \n"
     "b : data b.bin saved. 2 bytes\n"
     "creating chunk file two.chk - \n"
     "c : data a.bin saved. 3 bytes\n",
     "test.chs:3:1: warning: record 'a' is dropped: no '}' ended it before data 'b'\n", 0},
    {"typo of file",
     "chunk out.chk\n"
     "data a { file a.bin ; }\n"
     "data b { fiel b.bin ; }\n"
     "}\n",
     "creating chunk file out.chk - \n"
     "a : data a.bin saved. 3 bytes\n"
     "b : data a.bin saved. 3 bytes\n",
     "test.chs:3:10: warning: 'fiel' is no statement and is skipped; did you mean 'file'?\n", 0},
    {"unknown word",
     "chunk out.chk\n"
     "data a { file a.bin ; compress ; }\n"
     "}\n",
     "creating chunk file out.chk - \n"
     "a : data a.bin saved. 3 bytes\n",
     "test.chs:2:23: warning: 'compress' is no statement and is skipped\n", 0},
    {"block comment left open",
     "chunk out.chk\n"
     "data a { file a.bin ; }\n"
     "/* old records\n"
     "data b { file b.bin ; }\n"
     "}\n",
     "creating chunk file out.chk - \n"
     "a : data a.bin saved. 3 bytes\n",
     "test.chs:3:1: warning: the script ends inside this '/*' comment: it has no '*/', so all the "
     "rest is comment\n",
     0},
    {"missing id",
     "chunk out.chk\n"
     "picture { file a.bin ; }\n"
     "}\n",
     "creating chunk file out.chk - \n"
     "{ : picture a.bin saved. 3+148 bytes\n",
     "test.chs:2:9: warning: '{' is taken as the record's id: it is missing\n", 0},
    {"slash in paths",
     "chunk build/x.chk\n"
     "data a { file sub/a.bin ; }\n"
     "}\n",
     "creating chunk file build - \n"
     "(ID:a)sub : unable to open file\n"
     "(ID:a)sub : unable to open file\n",
     "test.chs:1:7: warning: paths use '\\': this line's '/' split 'build/x.chk' into 2 words\n"
     "test.chs:2:15: warning: paths use '\\': this line's '/' split 'sub/a.bin' into 2 words\n"
     "test.chs:2:27: error: cannot open source 'sub': Is a directory\n"
     "test.chs:3:1: error: this '}' retried record 'a' and so did not close chunk file 'build': "
     "cannot open source 'sub': Is a directory\n",
     1},
    // Once a line, the whole path; the words split off draw nothing more.
    {"slash paths once a line",
     "chunk out.chk\n"
     "data a { file a.bin/sprites/x.bmp ; file a.bin/x/y ; }\n"
     "data b { file b.bin/ ; }\n"
     "}\n"
     "file a.bin/x/\n",
     "creating chunk file out.chk - \n"
     "a : data a.bin saved. 3 bytes\n"
     "b : data b.bin saved. 2 bytes\n",
     "test.chs:2:15: warning: paths use '\\': this line's '/' split 'a.bin/sprites/x.bmp' into 3 "
     "words\n"
     "test.chs:3:15: warning: paths use '\\': this line's '/' ends the word 'b.bin' and is "
     "dropped\n"
     "test.chs:5:6: warning: paths use '\\': this line's '/' split 'a.bin/x/' into 2 words\n",
     0},
    {"byte order mark",
     "\xEF\xBB\xBF"  // a UTF-8 byte order mark: no part of the text
     "dta\n",
     "", "test.chs:1:1: warning: 'dta' is no statement and is skipped; did you mean 'data'?\n", 0},
    {"colour keys",
     "chunk out.chk\n"
     "picture p { file a.bin ; colorkey #00ff00 ; mask 100000000 ; colorkey 0x ; }\n"
     "}\n",
     "creating chunk file out.chk - \n"
     "p : picture a.bin saved. 3+148 bytes\n",
     "test.chs:2:35: warning: '#00ff00' is no hexadecimal number: the colour key keeps its value; "
     "write it without '#'\n"
     "test.chs:2:50: warning: '100000000' has more than 32 bits: the colour key keeps the lowest "
     "32, 00000000\n"
     "test.chs:2:71: warning: only '0' of '0x' is read as the colour key: the rest is ignored\n",
     0},
    {"decimals",
     "chunk out.chk\n"
     "wave w { file a.bin ; volume 80% ; balance 1,5 ; volume 1e999 ; balance -1e999 ; volume "
     "1e-999 ; }\n"
     "}\n",
     "creating chunk file out.chk - \n"
     "w : wave a.bin saved. 3+32 bytes\n",
     "test.chs:2:30: warning: only '80' of '80%' is read as the volume: the rest is ignored\n"
     "test.chs:2:44: warning: only '1' of '1,5' is read as the balance: the rest is ignored; "
     "decimals take a '.'\n"
     "test.chs:2:57: warning: '1e999' is out of range for the volume: stored as infinity\n"
     "test.chs:2:73: warning: '-1e999' is out of range for the balance: stored as -infinity\n"
     "test.chs:2:89: warning: '1e-999' is out of range for the volume: stored as zero\n",
     0},
    {"layer type",
     "chunk out.chk\n"
     "picture p { file a.bin ; layertype additive ; layertype glow ; }\n"
     "}\n",
     "creating chunk file out.chk - \n"
     "p : picture a.bin saved. 3+148 bytes\n",
     "test.chs:2:36: warning: 'additive' is no layer type (normal, light, dark or addition): the "
     "layer type keeps its value, but its flag is set; did you mean 'addition'?\n"
     "test.chs:2:57: warning: 'glow' is no layer type (normal, light, dark or addition): the layer "
     "type keeps its value, but its flag is set\n",
     0},
    {"properties of the other kind",
     "chunk out.chk\n"
     "picture p { file a.bin ; volume 1 ; balance 0 ; loop ; }\n"
     "wave w { opacity 1 ; colorkey 0 ; sysmem ; }\n"
     "data d { layertype dark ; }\n"
     "}\n",
     "creating chunk file out.chk - \n"
     "p : picture a.bin saved. 3+148 bytes\n"
     "w : wave a.bin saved. 3+32 bytes\n"
     "d : data a.bin saved. 3 bytes\n",
     "test.chs:2:26: warning: volume is a wave property: in picture 'p' it overwrites the opacity "
     "and the colour key (bytes 8 to 15)\n"
     "test.chs:2:37: warning: balance is a wave property: in picture 'p' it overwrites sysmem and "
     "the 4 bytes after it (bytes 16 to 23)\n"
     "test.chs:2:49: warning: loop is a wave property: in picture 'p' it overwrites bytes 24 to "
     "27, which no picture property uses\n"
     "test.chs:3:10: warning: opacity is a picture property: in wave 'w' it overwrites the lower "
     "half of the volume (bytes 8 to 11)\n"
     "test.chs:3:22: warning: colour key is a picture property: in wave 'w' it overwrites the "
     "upper half of the volume (bytes 12 to 15)\n"
     "test.chs:3:35: warning: sysmem is a picture property: in wave 'w' it overwrites the lower "
     "half of the balance (bytes 16 to 19)\n"
     "test.chs:4:10: warning: layer type in data 'd': data records carry no properties; the value "
     "only carries over to the records after it\n",
     0},
    // A wave's volume blanks the pictures after it that carry the opacity
    // of one before; pictures clear the lower half of the waves' balance.
    // The values the records of the same kind carry over, and bytes written
    // with the value they held, draw nothing.
    {"properties carried over the other kind",
     "chunk out.chk\n"
     "picture logo { file a.bin ; layertype addition ; opacity 0.8 ; }\n"
     "wave jump { file b.bin ; volume 1.0 ; balance 0.3 ; }\n"
     "picture hero { file a.bin ; }\n"
     "picture glow { opacity 0.5 ; }\n"
     "wave land { }\n"
     "wave step { volume 0.5 ; balance -0.25 ; }\n"
     "picture dust { opacity 1 ; }\n"
     "wave drip { volume 0.5 ; }\n"
     "}\n",
     "creating chunk file out.chk - \n"
     "logo : picture a.bin saved. 3+148 bytes\n"
     "jump : wave b.bin saved. 2+32 bytes\n"
     "hero : picture a.bin saved. 3+148 bytes\n"
     "glow : picture a.bin saved. 3+148 bytes\n"
     "land : wave a.bin saved. 3+32 bytes\n"
     "step : wave a.bin saved. 3+32 bytes\n"
     "dust : picture a.bin saved. 3+148 bytes\n"
     "drip : wave a.bin saved. 3+32 bytes\n",
     "test.chs:4:29: warning: picture 'hero' is written with opacity 0, not 0.8: 'volume' at 3:26 "
     "in wave 'jump' overwrote it\n"
     "test.chs:6:13: warning: wave 'land' is written with volume 1.0000002346932888, not 1: "
     "'opacity' at 5:16 in picture 'glow' overwrote it\n"
     "test.chs:6:13: warning: wave 'land' is written with balance 0.2999999523162842, not 0.3: "
     "picture 'glow' at 5:1, which clears sysmem, overwrote it\n",
     0},
    // The first use of an id in each chunk file is named; another chunk file
    // may use it again.
    {"ids used twice",
     "chunk out.chk {\n"
     "  data idle_0 { file a.bin ; }\n"
     "  data idle_1 { }\n"
     "  data idle_0 { }\n"
     "  data Idle_0 { }\n"
     "  data idle_0 { }\n"
     "}\n"
     "chunk two.chk { data idle_0 { file b.bin ; } }\n",
     "creating chunk file out.chk - \n"
     "idle_0 : data a.bin saved. 3 bytes\n"
     "idle_1 : data a.bin saved. 3 bytes\n"
     "idle_0 : data a.bin saved. 3 bytes\n"
     "Idle_0 : data a.bin saved. 3 bytes\n"
     "idle_0 : data a.bin saved. 3 bytes\n"
     "creating chunk file two.chk - \n"
     "idle_0 : data b.bin saved. 2 bytes\n",
     "test.chs:4:3: warning: id 'idle_0' is used already in chunk file 'out.chk', by the record "
     "at 2:3: a lookup by id finds only that one\n"
     "test.chs:6:3: warning: id 'idle_0' is used already in chunk file 'out.chk', by the record "
     "at 2:3: a lookup by id finds only that one\n",
     0},
    // 127 bytes and the NUL fit the record's path field; 128 and more do not.
    {"long paths",
     "chunk out.chk\n"
     "data a { file " +
         std::string(127, 'x') +
         " ; }\n"
         "data b { file " +
         std::string(128, 'x') +
         " ; }\n"
         "data c { file " +
         std::string(160, 'y') + " ; }\n}\n",
     "creating chunk file out.chk - \n"
     "a : data " +
         std::string(127, 'x') +
         " saved. 1 bytes\n"
         "b : data " +
         std::string(128, 'x') +
         " saved. 2 bytes\n"
         "c : data " +
         std::string(160, 'y') + " saved. 3 bytes\n",
     "test.chs:3:15: warning: this path is 128 bytes long: the records keep only its first 128, "
     "with no NUL after them\n"
     "test.chs:4:15: warning: this path is 160 bytes long: the records keep only its first 128, "
     "with no NUL after them\n",
     0},
    {"files written twice",
     "chunk out.chk\n"
     "data a { file a.bin ; }\n"
     "chunk out.chk\n"
     "data b { file b.bin ; }\n"
     "chunk a.bin\n"
     "chunk b.bin\n"
     "}\n",
     "creating chunk file out.chk - \n"
     "a : data a.bin saved. 3 bytes\n"
     "creating chunk file out.chk - \n"
     "b : data b.bin saved. 2 bytes\n"
     "creating chunk file a.bin - \n"
     "creating chunk file b.bin - \n",
     "test.chs:3:7: warning: chunk file 'out.chk' was already created by this run: creating it "
     "again empties it\n"
     "test.chs:5:7: warning: 'a.bin' is a source that this run packed: creating a chunk file there "
     "empties it\n"
     "test.chs:6:7: warning: 'b.bin' is a source that this run packed: creating a chunk file there "
     "empties it\n",
     0},
    {"no file statement",
     "chunk out.chk\n"
     "data a { }\n"
     "}\n",
     "creating chunk file out.chk - \n"
     "(ID:a) : unable to open file\n"
     "(ID:a) : unable to open file\n",
     "test.chs:2:10: error: record 'a' has no source: no 'file' statement came before it\n"
     "test.chs:3:1: error: this '}' retried record 'a' and so did not close chunk file "
     "'out.chk': record 'a' has no source: no 'file' statement came before it\n",
     1},
    {"last word",
     "chunk out.chk\n"
     "data a { file a.bin ; }\n"
     "} end",
     "creating chunk file out.chk - \n"
     "a : data a.bin saved. 3 bytes\n",
     "test.chs:3:3: warning: 'end' is the very last thing in the script and is not read; end the "
     "script with a line break\n",
     0},
    {"quote left open",
     "chunk out.chk\n"
     "data a { file \"a.bin\n",
     "creating chunk file out.chk - \n",
     "test.chs:2:15: warning: the script ends inside this quoted text: it has no closing '\"' and "
     "is not read\n"
     "test.chs:2:1: warning: record 'a' is still open at the end of the script and is not written: "
     "no '}' ends it\n",
     0},
    {"argument missing at the end",
     "chunk out.chk\n"
     "data a { file a.bin ; }\n"
     "}\n"
     "chunk // next\n",
     "creating chunk file out.chk - \n"
     "a : data a.bin saved. 3 bytes\n",
     "test.chs:4:1: warning: 'chunk' takes an argument, but the script ends after it\n", 0},
    {"comment glued to a word",
     "chunk out.chk// the output\n"
     "data a { file a.bin ; }\n"
     "}\n",
     "creating chunk file out.chkdata - \n",
     "test.chs:1:7: warning: a '//' comment right after a word takes the line break with it, so "
     "'out.chkdata' goes on in the next line; put a blank before '//'\n"
     "test.chs:2:6: warning: 'a' is no statement and is skipped\n"
     "test.chs:2:23: warning: '}' closes chunk file 'out.chkdata' while 1 '{' is open: is a "
     "record statement misspelt? ('a' at 2:6 was skipped)\n",
     0},
    cleanGameScript(),
    {"text in UTF-16", std::string("c\0h\0u\0n\0k\0", 10), "",
     "test.chs:1:2: warning: a NUL byte ends the script here and the rest is not read; a "
     "script is 8-bit text, not UTF-16\n"
     "test.chs:1:2: warning: the script is UTF-16; save it as UTF-8\n",
     0},
    {"text in UTF-16 big-endian", std::string("\0c\0h\0u\0n\0k", 10), "",
     "test.chs:1:1: warning: a NUL byte ends the script here and the rest is not read; a "
     "script is 8-bit text, not UTF-16\n"
     "test.chs:1:1: warning: the script is UTF-16; save it as UTF-8\n",
     0},
    // With a byte order mark it is an error, and none of it runs.
    {"UTF-16 with its byte order mark",
     std::string("\xFF\xFE"
                 "c\0h\0u\0n\0k\0 \0o\0u\0t\0.\0c\0h\0k\0\n\0",
                 30),
     "", "test.chs:1:1: error: the script is UTF-16; save it as UTF-8\n", 1},
    {"UTF-16 big-endian with its byte order mark",
     std::string("\xFE\xFF\0c\0h\0u\0n\0k\0 \0o\0u\0t\0.\0c\0h\0k\0\n", 30), "",
     "test.chs:1:1: error: the script is UTF-16; save it as UTF-8\n", 1},
    // An 8-bit text that a NUL ends elsewhere is no UTF-16.
    {"NUL after a word", std::string("data\0x", 6), "",
     "test.chs:1:5: warning: a NUL byte ends the script here and the rest is not read; a "
     "script is 8-bit text, not UTF-16\n",
     0},
};

// Each row of kMistakes becomes one test; the base class provides the write and compile calls used
// below.
class Mistakes : public test::ScratchTest, public ::testing::WithParamInterface<MistakeCase> {
 protected:
  // The base class's set-up runs before anything else, and only then are the files written, with
  // relative names.
  void SetUp() override {
    ScratchTest::SetUp();
    // "slash in paths" needs a directory named "sub": its 'sub/a.bin' splits into the word 'sub',
    // which the expected error reports as a directory.
    fs::create_directory("sub");
    // 3 and 2 bytes: the sizes the expected saved lines show, such as "3 bytes" and "3+148 bytes"
    // for a.bin.
    write("a.bin", "abc");
    write("b.bin", "bb");
    write("sub/a.bin", "s");
    // The three long names for "long paths" hold 1, 2 and 3 bytes, so the size in each saved line
    // tells which file was packed.
    write(std::string(127, 'x'), "1");
    write(std::string(128, 'x'), "22");
    write(std::string(160, 'y'), "333");
    // create_directories makes any missing parent and is content with one that already exists, as
    // assets/sprites is for glow.bmp after hero walk.bmp.
    for (const GameSource& source : kGameSources) {
      fs::create_directories(fs::path(source.path).parent_path());
      write(source.path, std::string(source.size, 's'));
    }
  }
};

// EXPECT rather than ASSERT, so a row reports every part that differs: error text, output and
// status.
TEST_P(Mistakes, AreWarnedAboutAndChangeNothingElse) {
  const MistakeCase& c = GetParam();
  // The result carries the run's standard error, standard output and exit status.
  auto r = compile(c.script);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.status, c.status);
}

// Instantiates the test once for each row of kMistakes, in table order.
INSTANTIATE_TEST_SUITE_P(Table, Mistakes, ::testing::ValuesIn(kMistakes), [](const auto& info) {
  // gtest accepts only letters, digits and '_' in a parameter name, so "glued brace" becomes
  // glued_brace and "UTF-16 with its byte order mark" becomes UTF_16_with_its_byte_order_mark.
  std::string name = info.param.name;
  for (char& c : name) {
    // The cast to unsigned char is needed because std::isalnum is undefined for negative char
    // values other than EOF.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
});

// The lines of `text` that are warnings.
std::string warningLines(const std::string& text) {
  // getline drops each '\n' and the '+ "\n"' puts it back, so a last line that had none gains one;
  // text without warnings gives "".
  std::istringstream lines(text);
  std::string result;
  for (std::string line; std::getline(lines, line);) {
    // Error and note lines are dropped, so the golden test compares warnings alone, in their
    // order.
    if (line.find(": warning: ") != std::string::npos) result += line + "\n";
  }
  return result;
}

// Adds nothing to the base class; it only groups the tests of scripts that must stay clean.
class Clean : public test::ScratchTest {};

// Runs the binary itself on the example game script copied into the scratch directory; standard
// error must be entirely empty, so a note or an error fails the test as a warning does. The output
// is not checked.
TEST_F(Clean, ExampleGivesNoStandardErrorAtAll) {
  const fs::path examples = CHUNKC_EXAMPLES_DIR;
  fs::copy(examples / "assets", dir() / "assets");
  fs::copy_file(examples / "game.chs", dir() / "game.chs");
  auto r = test::runChunkc({"game.chs"}, dir());
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// The golden scripts hold mistakes on purpose, to pin down what they do;
// they are warned about, and nothing else in them is.
TEST_F(Clean, GoldenScriptsWarnOnlyAboutTheirMistakes) {
  // The directory comes from the CHUNKC_GOLDEN_DIR macro that the build defines.
  const fs::path golden = CHUNKC_GOLDEN_DIR;
  // These files are written in the scratch directory before the golden scripts are compiled.
  fs::create_directory("sub");
  write("two words.bin", "2w");
  write("sub/one.bin", "1");
  // 1000 bytes in one file and none at all in empty.bin.
  write("thousand.bin", std::string(1000, 't'));
  write("empty.bin", "");
  write("src.bin", std::string(20, 's'));
  // A golden script's file name and the exact warning lines it must give, in order.
  struct Golden {
    const char* script;
    const char* warnings;
  };
  // The comparison is of whole strings, so a warning missing from a script, or one that was not
  // listed, fails its case.
  const Golden cases[] = {
      {"records.chs",
       "records.chs:12:22: warning: record 'replaced' is dropped: no '}' ended it before data "
       "'empty'\n"},
      {"properties.chs",
       "properties.chs:8:43: warning: 'unknown' is no layer type (normal, light, dark or "
       "addition): the layer type keeps its value, but its flag is set\n"
       "properties.chs:8:53: warning: picture 'p3' is written with opacity -1.5881868e-23, not "
       "-150: 'volume' at 7:30 in wave 'w1' overwrote it\n"
       "properties.chs:8:53: warning: picture 'p3' is written with colour key 0x3fe99999, not "
       "0x12345678: 'volume' at 7:30 in wave 'w1' overwrote it\n"
       "properties.chs:9:30: warning: opacity is a picture property: in wave 'w2' it overwrites "
       "the lower half of the volume (bytes 8 to 11)\n"
       "properties.chs:9:44: warning: colour key is a picture property: in wave 'w2' it "
       "overwrites the upper half of the volume (bytes 12 to 15)\n"
       "properties.chs:10:37: warning: '1e400' is out of range for the volume: stored as "
       "infinity\n"
       "properties.chs:10:53: warning: 'none' is no number: the balance keeps its value\n"
       "properties.chs:12:29: warning: volume in data 'd': data records carry no properties; "
       "the value only carries over to the records after it\n"
       "properties.chs:12:36: warning: '1e-400' is out of range for the volume: stored as "
       "zero\n"
       "properties.chs:13:33: warning: picture 'p5' is written with opacity 0, not 0.5: 'volume' "
       "at 12:29 in data 'd' overwrote it\n"
       "properties.chs:13:33: warning: picture 'p5' is written with colour key 0x0, not 0x10: "
       "'volume' at 12:29 in data 'd' overwrote it\n"},
  };
  // Each script is compiled from its own text under its own name, so its messages begin with
  // "records.chs:" rather than "test.chs:"; errors in these scripts are not compared.
  for (const Golden& g : cases) {
    test::CompileOptions options;
    options.scriptName = g.script;
    auto r = test::compileText(test::readFile(golden / g.script), options);
    // The script's name is added to the failure message, so a failing comparison says which golden
    // script it came from.
    EXPECT_EQ(warningLines(r.err), g.warnings) << g.script;
  }
}

// --no-warnings prints none; --warnings-as-errors prints them as errors and
// fails the run, unless --no-warnings leaves none. Standard output and the
// chunk file stay the same.
TEST(WarningOptions, HideOrTurnWarningsIntoErrors) {
  // Runs the binary in a temporary directory of its own instead of the fixture's, so that the
  // options can be passed on its command line.
  test::TempDir dir;
  test::writeFile(dir.path() / "a.bin", "abc");
  test::writeFile(dir.path() / "s.chs", "chunk out.chk\ndata a { file a.bin ; }\nlop\n}\n");
  // The same output is expected for all four option sets.
  const std::string out = "creating chunk file out.chk - \na : data a.bin saved. 3 bytes\n";
  const std::string text = "'lop' is no statement and is skipped; did you mean 'loop'?\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
    int status;
  };
  // Plain run: a warning, status 0. --no-warnings: nothing printed. --warnings-as-errors: the same
  // text as an error, status 1. Both options: --no-warnings leaves nothing to turn into an error,
  // so the output is empty and the status is 0.
  const Case cases[] = {
      {{"s.chs"}, "s.chs:3:1: warning: " + text, 0},
      {{"--no-warnings", "s.chs"}, "", 0},
      {{"--warnings-as-errors", "s.chs"}, "s.chs:3:1: error: " + text, 1},
      {{"--warnings-as-errors", "--no-warnings", "s.chs"}, "", 0},
  };
  for (const Case& c : cases) {
    // The trace names the first two arguments, such as "--no-warnings s.chs", or just "s.chs" when
    // there is only one.
    SCOPED_TRACE(c.args.size() > 1 ? c.args[0] + " " + c.args[1] : c.args[0]);
    // Removed before each run, so the size check below reads the file this run wrote and not the
    // last one.
    fs::remove(dir.path() / "out.chk");
    auto r = test::runChunkc(c.args, dir.path());
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, out);
    EXPECT_EQ(r.status, c.status);
    // The same 4 + 264 + 3 = 271 bytes in every case, so neither option changes the chunk file
    // that is written.
    EXPECT_EQ(test::readFile(dir.path() / "out.chk").size(), 4U + 264 + 3);
  }
}

// The chunkc binary prints the first 20 errors and warnings and counts the
// rest in one line; --max-messages sets the cap, 0 removes it. The run is
// the same otherwise: standard output, the chunk file and the exit status.
TEST(WarningOptions, MaxMessagesCapsWhatIsPrinted) {
  test::TempDir dir;
  test::writeFile(dir.path() / "a.bin", "abc");
  std::string script = "chunk out.chk\ndata a { file a.bin ; }\n";
  for (int i = 0; i < 25; ++i) script += "lop\n";
  test::writeFile(dir.path() / "s.chs", script + "}\n");
  // line(n) is the message of the n-th 'lop', counted from 0, which sits on script line n + 3: n =
  // 0 gives "s.chs:3:1".
  const auto line = [](int n) {
    return "s.chs:" + std::to_string(n + 3) +
           ":1: warning: 'lop' is no statement and is skipped; did you mean 'loop'?\n";
  };
  const auto lines = [&line](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += line(i);
    return text;
  };
  // The tail of the note that follows a capped list.
  const std::string note = " not shown (--max-messages 0 shows all)\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
    int status;
  };
  // Default: 20 warnings, then "5 more warnings" (25 - 20). Cap 0: all 25 and no note. Cap 1 with
  // --warnings-as-errors: one error, then "24 more errors", and status 1, so the count follows the
  // kind the messages were printed as.
  const Case cases[] = {
      {{"s.chs"}, lines(20) + "chunkc: note: 5 more warnings" + note, 0},
      {{"--max-messages", "0", "s.chs"}, lines(25), 0},
      {{"--max-messages", "1", "--warnings-as-errors", "s.chs"},
       "s.chs:3:1: error: 'lop' is no statement and is skipped; did you mean 'loop'?\n"
       "chunkc: note: 24 more errors" +
           note,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    // out.chk is not removed between these runs; each run writes it again, and all three must
    // leave 271 bytes.
    auto r = test::runChunkc(c.args, dir.path());
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "creating chunk file out.chk - \na : data a.bin saved. 3 bytes\n");
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(test::readFile(dir.path() / "out.chk").size(), 4U + 264 + 3);
  }
}

}  // namespace
