// chunkc --scan on a real tree: the script it prints, what it leaves out
// and why, and that chunkc packs that script without a single warning into
// the records the files make.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "chunkfile/archive.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// Bytes that start as each format does.
const std::string kBmp = "BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0 a bitmap"s;
const std::string kPng = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR"s;
const std::string kJpeg = "\xff\xd8\xff\xe0\0\x10JFIF\0"s;
const std::string kGif = "GIF89a\x02\0\x02\0"s;
const std::string kTga = "\0\0\2\0\0\0\0\0\0\0\0\0\2\0\2\0\x20\x08 pixels"s;
const std::string kTgaFooter = "\0\0\0\0\0\0\0\0TRUEVISION-XFILE.\0"s;
const std::string kDds = "DDS \x7c\0\0\0\x07\x10\0\0"s;
const std::string kWav = "RIFF\x24\0\0\0WAVEfmt "s;
const std::string kOgg = "OggS\0\x02\0\0"s;
const std::string kFlac = "fLaC\0\0\0\x22"s;
const std::string kMp3 = "ID3\x03\0\0\0\0\0\0"s;

// Every test starts with the art tree that SetUp makes, which is why the final listing in
// WritesItsFileOnlyWhenTheTextChanges expects an empty "art" folder beside the scanned files.
class Scan : public test::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    // Parents come before children in this list, because create_directory makes one level only;
    // art/.svn exists so that its entries file can be written and then shown to be left out.
    for (const char* folder : {"art", "art/sprites", "art/sound fx", "art/levels", "art/.svn"})
      fs::create_directory(dir() / folder);
  }

  // Packs the script the scan wrote to `script` with chunkc, warnings as
  // errors; the archive it made, `chunkFile`.
  chunkfile::Archive pack(const std::string& script, const std::string& chunkFile) {
    // With --warnings-as-errors, any warning while packing turns into a non-zero status, and
    // standard error must also be empty, so a script from a scan has to pack cleanly.
    const auto packed = test::runChunkc({"--warnings-as-errors", script}, dir());
    EXPECT_EQ(packed.status, 0) << packed.err;
    EXPECT_EQ(packed.err, "");
    chunkfile::Archive archive;
    std::string error;
    // This is EXPECT rather than ASSERT, so a failed open still returns the archive; the caller's
    // count or find then fails and reports the problem.
    EXPECT_TRUE(archive.open((dir() / chunkFile).string(), error)) << error;
    return archive;
  }
};

TEST_F(Scan, PrintsAScriptThatPacksEveryFileWithoutAWarning) {
  // The id becomes "levels\\" plus 130 bytes, which is 137 bytes and over the 127 limit. The path
  // "art/levels/" plus 130 plus ".dat" is 145 bytes, under the 255 word limit, so only the id rule
  // can be the one reported.
  const std::string longName = std::string(130, 'n');
  const struct {
    std::string path;
    std::string bytes;
    // Ids are relative to the scanned folder, so they hold no "art", and they use '\\' between
    // folders on every host.
    std::string id;  // "" for a file left out
  } files[] = {
      {"art/sprites/hero.bmp", kBmp, "sprites\\hero"},
      {"art/sprites/logo.png", kPng, "sprites\\logo"},
      {"art/sprites/big photo.jpg", kJpeg, "sprites\\big photo"},
      {"art/sprites/anim.gif", kGif, "sprites\\anim"},
      {"art/sprites/tile.tga", kTga, "sprites\\tile"},
      // A TGA file told by its footer, which is read at the file's end.
      {"art/sprites/tile2.img", kTga + std::string(20, 'x') + kTgaFooter, "sprites\\tile2"},
      {"art/sprites/sky.dds", kDds, "sprites\\sky"},
      {"art/sound fx/jump.wav", kWav, "sound fx\\jump"},
      {"art/sound fx/music.ogg", kOgg, "sound fx\\music"},
      {"art/sound fx/voice.flac", kFlac, "sound fx\\voice"},
      {"art/sound fx/hit 1.mp3", kMp3, "sound fx\\hit 1"},
      {"art/levels/1.dat", "level one", "levels\\1"},
      {"art/levels/notes.txt", "BMX tracks, not a bitmap", "levels\\notes"},
      {"art/readme", "no extension", "readme"},
      // Hidden, and editors' leftovers: never packed.
      {"art/.hidden", "x", ""},
      {"art/.svn/entries", "x", ""},
      {"art/sprites/hero.bmp~", "x", ""},
      {"art/levels/#1.dat#", "x", ""},
      {"art/levels/1.dat.bak", "x", ""},
      {"art/levels/.1.dat.swp", "x", ""},
      // Names a script cannot hold.
      {"art/levels/a;b.dat", "x", ""},
      {"art/levels/{x}.dat", "x", ""},
      {"art/levels/" + longName + ".dat", "x", ""},
  };
  for (const auto& f : files) write(f.path, f.bytes);
  // Warnings name a path as the host spells it: '/' on POSIX, '\\' on Windows. The printed script
  // always uses '\\'.
  const std::string sep(1, fs::path::preferred_separator);
  const std::string levels = "art" + sep + "levels" + sep;
  // The warnings come in byte order of path: 'a' (0x61) < 'n' (0x6e) < '{' (0x7b).
  std::string warnings =
      "chunkc: warning: '" + levels + "a;b.dat' is left out: ';' ends a word in a script\n" +
      "chunkc: warning: '" + levels + longName + ".dat' is left out: its id 'levels\\" + longName +
      "' is longer than 127 bytes, the most an id holds\n" + "chunkc: warning: '" + levels +
      "{x}.dat' is left out: '{' ends a word in a script\n";
  const auto scan = test::runChunkc({"--scan", "art"}, dir());
  EXPECT_EQ(scan.status, 0) << scan.err;
  // Records are grouped by kind, with data first, then wave, then picture, and sorted by path
  // within each group. Words holding a space are quoted. notes.txt starts with "BM" and is still
  // data, tile2.img is a picture by its footer, and readme, with no extension, keeps its whole
  // name as id.
  EXPECT_EQ(scan.out,
            "// Made by chunkc --scan: every file under art, a record each, sorted by path.\n"
            "chunk art.chk\n"
            "{\n"
            "    data levels\\1 { file art\\levels\\1.dat ; }\n"
            "    data levels\\notes { file art\\levels\\notes.txt ; }\n"
            "    data readme { file art\\readme ; }\n"
            "    wave \"sound fx\\hit 1\" { file \"art\\sound fx\\hit 1.mp3\" ; }\n"
            "    wave \"sound fx\\jump\" { file \"art\\sound fx\\jump.wav\" ; }\n"
            "    wave \"sound fx\\music\" { file \"art\\sound fx\\music.ogg\" ; }\n"
            "    wave \"sound fx\\voice\" { file \"art\\sound fx\\voice.flac\" ; }\n"
            "    picture sprites\\anim { file art\\sprites\\anim.gif ; }\n"
            "    picture \"sprites\\big photo\" { file \"art\\sprites\\big photo.jpg\" ; }\n"
            "    picture sprites\\hero { file art\\sprites\\hero.bmp ; }\n"
            "    picture sprites\\logo { file art\\sprites\\logo.png ; }\n"
            "    picture sprites\\sky { file art\\sprites\\sky.dds ; }\n"
            "    picture sprites\\tile { file art\\sprites\\tile.tga ; }\n"
            "    picture sprites\\tile2 { file art\\sprites\\tile2.img ; }\n"
            "}\n");
  EXPECT_EQ(scan.err, warnings);

  write("art.chs", scan.out);
  const chunkfile::Archive archive = pack("art.chs", "art.chk");
  // There are 14 records: 7 pictures, 4 waves and 3 data. These are exactly the entries with a
  // non-empty id.
  EXPECT_EQ(archive.count(), 14U);
  // Every kept file must come back with its payload identical to the bytes written. Left-out files
  // are skipped.
  for (const auto& f : files) {
    if (f.id.empty()) continue;
    const auto record = archive.find(f.id);
    ASSERT_TRUE(record) << f.id;
    EXPECT_EQ(std::string(record->payload.begin(), record->payload.end()), f.bytes) << f.id;
  }
}

#ifndef _WIN32
// Names only POSIX allows, and links.
TEST_F(Scan, LeavesOutWhatOnlyPosixNamesCanHoldAndFollowsNoFolderLink) {
  write("art/say \"hi\".dat", "x");
  write("art/back\\slash.dat", "x");
  write("art/two\nlines.dat", "x");
  write("art/real.dat", "real");
  // A link to a file is packed like the file under the link's own name, as "data link". A dangling
  // link and a folder link are left out. The folder link points back at art, so following it would
  // loop.
  fs::create_symlink("real.dat", dir() / "art/link.dat");
  fs::create_symlink("nowhere", dir() / "art/dangling.dat");
  fs::create_directory_symlink("../art", dir() / "art/loop");
  // The folder is given with a trailing '/', and that spelling is kept both in the script's first
  // line and at the start of every warning path.
  auto r = test::runChunkc({"--scan", "art/"}, dir());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "// Made by chunkc --scan: every file under art/, a record each, sorted by path.\n"
            "chunk art.chk\n"
            "{\n"
            "    data link { file art\\link.dat ; }\n"
            "    data real { file art\\real.dat ; }\n"
            "}\n");
  // Warnings are again in byte order of path. The line break inside the name is shown as the two
  // characters '\\' and 'n', so each warning stays on one line.
  EXPECT_EQ(r.err,
            "chunkc: warning: 'art/back\\slash.dat' is left out: a '\\' in a name reads as a "
            "folder separator in a script\n"
            "chunkc: warning: 'art/dangling.dat' is left out: it is no regular file (a link that "
            "leads to none)\n"
            "chunkc: warning: 'art/loop' is left out: it is a link to a folder, which a scan does "
            "not follow\n"
            "chunkc: warning: 'art/say \"hi\".dat' is left out: a script cannot hold a '\"' in a "
            "word\n"
            "chunkc: warning: 'art/two\\nlines.dat' is left out: it holds a line break, which "
            "would split chunkc's lines on standard output\n");
  write("art.chs", r.out);
  const chunkfile::Archive archive = pack("art.chs", "art.chk");
  // Only link and real are packed.
  EXPECT_EQ(archive.count(), 2U);

  // A path over 255 bytes whose id fits (Windows' ANSI calls take no path
  // that long).
  const std::string deep = "art/" + std::string(200, 'p') + "/" + std::string(50, 'q');
  fs::create_directories(dir() / deep);
  write(deep + "/r.dat", "r");
  write(deep + "/s.dat", "s");
  // With every file left out, the scan still exits 0 and ends with the "no file ... to pack"
  // warning.
  r = test::runChunkc({"--scan", deep, "--scan-chunk", "deep.chk"}, dir());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "chunkc: warning: '" + deep +
                       "/r.dat' is left out: its path is longer than "
                       "255 bytes, the most a word of a script holds\n" +
                       "chunkc: warning: '" + deep +
                       "/s.dat' is left out: its path is longer than "
                       "255 bytes, the most a word of a script holds\n" +
                       "chunkc: warning: no file under '" + deep + "' to pack\n");
}
#endif

// The chunk file's name and the paths' start, however the folder is given.
TEST_F(Scan, NamesTheChunkFileAfterTheFolder) {
  write("art/levels/1.dat", "x");
  // Scanning "." or ".." names the chunk file after the scratch folder's own name.
  const std::string name = dir().filename().string();
  const struct {
    std::vector<std::string> args;
    fs::path in;
    std::string chunk;
    std::string file;
  } cases[] = {
      {{"--scan", "art"}, dir(), "art.chk", "art\\levels\\1.dat"},
      {{"--scan", "./art//"}, dir(), "art.chk", "art\\levels\\1.dat"},
      {{"--scan", "art/levels/.."}, dir(), "art.chk", "art\\levels\\..\\levels\\1.dat"},
      {{"--scan", "."}, dir(), name + ".chk", "art\\levels\\1.dat"},
      {{"--scan", "levels"}, dir() / "art", "levels.chk", "levels\\1.dat"},
      {{"--scan", ".."}, dir() / "art", name + ".chk", "..\\art\\levels\\1.dat"},
      {{"--scan", "art", "--scan-chunk", "out/game.chk"},
       dir(),
       "out\\game.chk",
       "art\\levels\\1.dat"},
  };
  for (const auto& c : cases) {
    const auto r = test::runChunkc(c.args, c.in);
    // args[1] is the folder as given, which labels the failing case.
    EXPECT_EQ(r.status, 0) << c.args[1] << r.err;
    // The chunk line is matched with the line break before it, because it follows the comment line
    // the scan prints first.
    EXPECT_NE(r.out.find("\nchunk " + c.chunk + "\n"), std::string::npos) << c.args[1] << r.out;
    EXPECT_NE(r.out.find("{ file " + c.file + " ; }"), std::string::npos) << c.args[1] << r.out;
  }
}

// Written to a file, the script is replaced only when its text changes, and
// leaves out the files of its own pack: the chunk file, its index and the
// script, when they lie in the folder.
TEST_F(Scan, WritesItsFileOnlyWhenTheTextChanges) {
  write("a.dat", "a");
  const std::vector<std::string> scan = {"--scan",        ".",       "--scan-chunk", "game.chk",
                                         "--scan-output", "game.chs"};
  auto r = test::runChunkc(scan, dir());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read("game.chs"),
            "// Made by chunkc --scan: every file under ., a record each, sorted by path.\n"
            "chunk game.chk\n{\n    data a { file a.dat ; }\n}\n");
  // Packing the script makes game.chk and game.chk.idx beside it. The next scan must leave these
  // out, together with game.chs; otherwise its text would change and the file would be rewritten.
  ASSERT_EQ(test::runChunkc({"--index", "game.chs"}, dir()).status, 0);

  // Setting the time an hour back means any rewrite gives a clearly different time, even on a file
  // system with coarse timestamps.
  const auto past = fs::last_write_time(dir() / "game.chs") - std::chrono::hours(1);
  fs::last_write_time(dir() / "game.chs", past);
  r = test::runChunkc(scan, dir());
  ASSERT_EQ(r.status, 0) << r.err;
  // An unchanged time shows that identical text was not written again.
  EXPECT_EQ(fs::last_write_time(dir() / "game.chs"), past);

  write("b.dat", "b");
  r = test::runChunkc(scan, dir());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(fs::last_write_time(dir() / "game.chs"), past);
  EXPECT_NE(read("game.chs").find("    data b { file b.dat ; }\n"), std::string::npos);
  // Nothing else is left behind by a rewrite. "art" is the empty tree from SetUp.
  EXPECT_EQ(test::namesIn(dir()), (std::vector<std::string>{"a.dat", "art", "b.dat", "game.chk",
                                                            "game.chk.idx", "game.chs"}));
}

// A scan that reports an error prints no script and writes none.
TEST_F(Scan, AnErrorPrintsAndWritesNoScript) {
  write("art/a.dat", "a");
  // The ';' in this name gives a warning that the second case turns into an error.
  write("art/b;c.dat", "b");
  const struct {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"--scan", "missing", "--scan-output", "s.chs"},
       "chunkc: error: cannot read folder 'missing': No such file or directory\n"},
      {{"--warnings-as-errors", "--scan", "art", "--scan-output", "s.chs"},
       "chunkc: error: 'art/b;c.dat' is left out: ';' ends a word in a script\n"},
      {{"--scan", "art", "--scan-chunk", "a;b.chk", "--scan-output", "s.chs"},
       "chunkc: error: the chunk file 'a;b.chk' cannot be written in a script: ';' ends a word "
       "in a script\n"},
  };
  for (const auto& c : cases) {
    const auto r = test::runChunkc(c.args, dir());
    EXPECT_EQ(r.status, 1) << c.err;
    EXPECT_EQ(r.out, "");
    std::string err = r.err;
    // Every backslash becomes '/' so one expected message fits every host. None of the expected
    // texts holds a '\\'.
    for (char& ch : err) ch = ch == '\\' ? '/' : ch;
    EXPECT_EQ(err, c.err);
    // Even when the error comes after the files are read, as in the last two cases, no script file
    // is left.
    EXPECT_FALSE(fs::exists(dir() / "s.chs"));
  }
}

}  // namespace
