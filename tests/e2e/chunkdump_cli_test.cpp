// The chunkdump binary as a user runs it on files that chunkc wrote and on
// hostile ones: listing, JSON, verification, extraction, usage.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#endif

#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

using test::recordHead;

// Fixture for the chunkdump tests: its helpers compile one known sample, run chunkdump with dir()
// passed along, and list a folder's entries so a test can check exactly what an extraction created
// and nothing more.
class Chunkdump : public test::ScratchTest {
 protected:
  // out.chk: a picture, a wave and a data record, compiled by chunkc.
  void compileSample() {
    // The three sources differ in size (10, 500 and 3 bytes), so each payload can be told apart in
    // listings, extractions and the file-size-limit test.
    write("hero.bmp", std::string(10, 'h'));
    write("jump.wav", std::string(500, 'j'));
    write("level.dat", "lvl");
    // One record of each kind, in this order: the tests below rely on the picture at index 0, the
    // wave at 1 and the data record at 2.
    auto r = compile(
        "chunk out.chk\n"
        "picture hero file hero.bmp layertype addition opacity 0.5 colorkey ff00ff sysmem }\n"
        "wave jump file jump.wav volume 0.8 balance -0.25 loop }\n"
        "data level1 file level.dat }\n"
        "}\n");
    ASSERT_EQ(r.err, "");
  }
  test::RunResult run(const std::vector<std::string>& args) {
    return test::runChunkdump(args, dir());
  }
  // A file in `folder` as chunkdump names it: the folder as given, then the
  // system's separator.
  static std::string shown(const char* folder, const char* name) {
    // fs::path's operator/ puts in the native separator, so the expected text matches both
    // "unpacked\0000-hero.bmp" on Windows and "unpacked/0000-hero.bmp" on POSIX.
    return (fs::path(folder) / name).string();
  }
#ifndef _WIN32
  // Runs chunkdump with files limited to `bytes` (its captured output too),
  // and the signal for writing past the limit at its default, which kills,
  // as a shell's ulimit leaves it.
  test::RunResult runWithFileSizeLimit(const std::vector<std::string>& args, rlim_t bytes) {
    return test::runProgram(CHUNKDUMP_BINARY, args, dir(), [bytes] {
      // With SIGXFSZ at its default, a write past the limit would kill chunkdump. The expected
      // "File too large" errors therefore show that chunkdump keeps the signal from ending it and
      // handles the failing write itself.
      if (signal(SIGXFSZ, SIG_DFL) == SIG_ERR) _exit(127);
      struct rlimit limit {};
      limit.rlim_cur = limit.rlim_max = bytes;
      // Both the soft and the hard limit are set. If either call fails, the process ends with 127
      // rather than go on without the limit.
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    });
  }
#endif
  // The names in `folder`, sorted.
  static std::set<std::string> namesIn(const fs::path& folder) {
    // A std::set sorts the names, so a comparison does not depend on the order directory_iterator
    // yields them. Only the folder's own entries are listed, not those inside its subfolders.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.insert(entry.path().filename().string());
    return names;
  }
};

// Layout of out.chk, worked through: a 4-byte magic, then each record as a 264-byte head, its
// properties and its payload. Picture: 4 + 264 + 148 + 10 = 426, where the wave starts. Wave: 426
// + 264 + 32 + 500 = 1222. Data: 1222 + 264 + 3 = 1489 bytes in all, of which 10 + 500 + 3 = 513
// are payload.
TEST_F(Chunkdump, ListsOneAlignedLinePerRecordAndASummary) {
  compileSample();
  auto r = run({"out.chk"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // Columns widen to their longest entry. The data record has no properties, so its line ends
  // right after its path.
  EXPECT_EQ(r.out,
            "index  offset  kind     size  id      path       properties\n"
            "    0       4  picture    10  hero    hero.bmp   flags=0x2c layer=addition "
            "opacity=0.5 colorkey=0xff00ff sysmem=1\n"
            "    1     426  wave      500  jump    jump.wav   volume=0.8 balance=-0.25 loop=1\n"
            "    2    1222  data        3  level1  level.dat\n"
            "3 records, 513 payload bytes, 1489 bytes in all\n");
}

// "length" counts properties plus payload: 158 = 148 + 10 for the picture, 532 = 32 + 500 for the
// wave. payloadOffset is where the payload starts, e.g. 4 + 264 + 148 = 416.
TEST_F(Chunkdump, JsonHasOneObjectPerRecordAndNumbersAsNumbers) {
  compileSample();
  auto r = run({"--json", "out.chk"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // The listing prints flags and colour key in hex, but JSON gives plain numbers: 0x2c is 44 and
  // 0xff00ff is 16711935. Layer type 4 comes with its name, and the data record has properties
  // null.
  EXPECT_EQ(r.out,
            "{\n"
            "  \"file\": \"out.chk\",\n"
            "  \"size\": 1489,\n"
            "  \"records\": [\n"
            "    {\"index\": 0, \"offset\": 4, \"kind\": \"picture\", \"length\": 158, "
            "\"id\": \"hero\", \"path\": \"hero.bmp\", \"payloadOffset\": 416, "
            "\"payloadSize\": 10, \"properties\": {\"flags\": 44, \"layerType\": 4, "
            "\"layerTypeName\": \"addition\", \"opacity\": 0.5, \"colorKey\": 16711935, "
            "\"sysMem\": 1}},\n"
            "    {\"index\": 1, \"offset\": 426, \"kind\": \"wave\", \"length\": 532, "
            "\"id\": \"jump\", \"path\": \"jump.wav\", \"payloadOffset\": 722, "
            "\"payloadSize\": 500, \"properties\": {\"volume\": 0.8, \"balance\": -0.25, "
            "\"loop\": 1}},\n"
            "    {\"index\": 2, \"offset\": 1222, \"kind\": \"data\", \"length\": 3, "
            "\"id\": \"level1\", \"path\": \"level.dat\", \"payloadOffset\": 1486, "
            "\"payloadSize\": 3, \"properties\": null}\n"
            "  ],\n"
            "  \"error\": null\n"
            "}\n");
}

// Texts from the file never reach the terminal raw, nor break the JSON.
TEST_F(Chunkdump, HostileTextsAreEscaped) {
  // recordHead is called as (id, path, kind, length), as the kind and length errors below bear
  // out. The second record is kind 1, the picture kind, with 148 bytes of properties and no
  // payload: flags 0, layer 3, a NaN opacity, colour key 0, four 'x' bytes in the sysmem place,
  // then 128 zero bytes.
  write("odd.chk", "CHNK" + recordHead("a\x1b[2Jb\"", "caf\xc3\xa9\\x\xff", 0, 0) +
                       recordHead("", "", 1, 148) + test::u32le(0) + test::u32le(3) +
                       test::f32le(std::numeric_limits<float>::quiet_NaN()) + test::u32le(0) +
                       std::string(4, 'x') + std::string(128, '\0'));
  auto list = run({"odd.chk"});
  EXPECT_EQ(list.status, 0);
  // In the listing, the escape byte and the stray 0xff byte appear as the visible text \x1b and
  // \xff. The valid UTF-8 sequence, the quote and the literal backslash pass through as they are.
  EXPECT_NE(list.out.find("  a\\x1b[2Jb\"  caf\xc3\xa9\\x\\xff\n"), std::string::npos) << list.out;
  // Odd values are shown, not rejected: layer 3 has no name so its number is printed, NaN prints
  // as nan, and the four 'x' bytes read as 0x78787878, which is 2021161080.
  EXPECT_NE(list.out.find("layer=3 opacity=nan colorkey=0x0 sysmem=2021161080"), std::string::npos)
      << list.out;
  auto json = run({"--json", "odd.chk"});
  EXPECT_EQ(json.status, 0);
  EXPECT_NE(json.out.find("\"id\": \"a\\u001b[2Jb\\\"\", \"path\": \"caf\xc3\xa9\\\\x\\ufffd\", "
                          "\"pathHex\": \"636166c3a95c78ff\", \"payloadOffset\""),
            std::string::npos)
      << json.out;
  // JSON has no NaN, so the opacity becomes null, and the unnamed layer type gets a null name.
  EXPECT_NE(json.out.find("\"layerTypeName\": null, \"opacity\": null"), std::string::npos)
      << json.out;
}

// A stray byte and the character of the same Latin-1 value read apart: the
// text says that bytes were replaced, the hex beside it gives them exactly.
TEST_F(Chunkdump, JsonKeepsTheBytesOfTextsThatAreNotUtf8) {
  // Each record pairs a text that is valid UTF-8 with one that is not. The first id is a lone 0xff
  // byte; the second path ends with a lead byte whose sequence is cut off.
  const std::string file =
      "CHNK" + recordHead("\xff", "\xc3\xbf", 0, 0) + recordHead("\xc3\xbf", "a\xc3", 0, 0);
  write("bytes.chk", file);
  auto r = run({"--json", "bytes.chk"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Only a text that had bytes replaced gets a hex twin: idHex "ff" follows the first id, but the
  // valid path beside it has no pathHex.
  EXPECT_NE(r.out.find("\"id\": \"\\ufffd\", \"idHex\": \"ff\", \"path\": \"\xc3\xbf\", "
                       "\"payloadOffset\""),
            std::string::npos)
      << r.out;
  // The cut-off sequence becomes "a" plus one U+FFFD, and pathHex 61c3 keeps both bytes.
  EXPECT_NE(r.out.find("\"id\": \"\xc3\xbf\", \"path\": \"a\\ufffd\", \"pathHex\": \"61c3\", "),
            std::string::npos)
      << r.out;
#ifndef _WIN32
  // POSIX file names are bytes too.
  write("\xe9t\xe9.chk", file);
  // The file's own name follows the same rule: fileHex holds all seven bytes of the name.
  auto named = run({"--json", "\xe9t\xe9.chk"});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.out.rfind(
                "{\n  \"file\": \"\\ufffdt\\ufffd.chk\", \"fileHex\": \"e974e92e63686b\",\n", 0),
            0U)
      << named.out;
#endif
}

// What comes before a bad record is still shown; the error names the record.
TEST_F(Chunkdump, MalformedFileListsWhatPrecedesTheBadRecord) {
  // The first record is a valid data record with a 2-byte payload, so the second head starts at 4
  // + 264 + 2 = 270, the offset the error reports. Kind 7 is one chunkdump does not know.
  write("bad.chk", "CHNK" + recordHead("d", "d.bin", 0, 2) + "ab" + recordHead("e", "e", 7, 0));
  auto list = run({"bad.chk"});
  // A damaged file exits with status 1, yet the good record before the bad one is still listed on
  // standard output.
  EXPECT_EQ(list.status, 1);
  EXPECT_EQ(list.out,
            "index  offset  kind  size  id  path   properties\n"
            "    0       4  data     2  d   d.bin\n");
  EXPECT_EQ(list.err, "chunkdump: error: bad.chk: record 1 at offset 270: unknown kind 7\n");

  auto json = run({"--json", "bad.chk"});
  EXPECT_EQ(json.status, 1);
  // The JSON stays well formed: the records array holds what was read, and the error object gives
  // the record index, the offset and the same message that goes to standard error.
  EXPECT_NE(json.out.find("\"payloadSize\": 2, \"properties\": null}\n  ],\n  \"error\": "
                          "{\"record\": 1, \"offset\": 270, \"message\": \"record 1 at offset "
                          "270: unknown kind 7\"}\n}\n"),
            std::string::npos)
      << json.out;
  EXPECT_EQ(json.err, list.err);

  // A file whose first four bytes are not the magic has no records. Its error has record null and
  // offset 0, and it quotes the four bytes in hex.
  write("magic.chk", "PK\x03\x04");
  auto magic = run({"--json", "magic.chk"});
  EXPECT_EQ(magic.status, 1);
  EXPECT_EQ(magic.out,
            "{\n  \"file\": \"magic.chk\",\n  \"size\": 4,\n  \"records\": [],\n  \"error\": "
            "{\"record\": null, \"offset\": 0, \"message\": \"not a chunk file: it starts with "
            "50 4b 03 04, not the magic CHNK\"}\n}\n");
}

TEST_F(Chunkdump, VerifyGivesOneLinePerFile) {
  compileSample();
  // Edge cases for --verify: the bare magic is a valid file with 0 records, three bytes are too
  // few for the magic, and long.chk claims a 9-byte length with only 3 bytes after its head.
  write("empty.chk", "CHNK");
  write("three.chk", "CHN");
  write("long.chk", "CHNK" + recordHead("d", "d", 0, 9) + "abc");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {{"--verify", "out.chk", "empty.chk"},
       0,
       "out.chk: ok, 3 records\nempty.chk: ok, 0 records\n",
       ""},
      {{"--verify", "three.chk", "out.chk", "long.chk", "missing.chk"},
       1,
       "out.chk: ok, 3 records\n",
       "chunkdump: error: three.chk: not a chunk file: 3 bytes, fewer than the 4-byte magic\n"
       "chunkdump: error: long.chk: record 0 at offset 4: length 9 runs past the end of the "
       "file: 3 bytes follow the record head\n"
       "chunkdump: error: missing.chk: cannot read: No such file or directory\n"},
  };
  // Every file is checked even after one fails. Successes go to standard output, each failure to
  // standard error, and any failure makes the status 1. args[1] names the first file, which tells
  // the cases apart.
  for (const Case& c : cases) {
    auto r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[1];
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(Chunkdump, ExtractWritesEachPayloadAndNeverOverwritesSilently) {
  compileSample();
  auto r = run({"--extract", "unpacked", "out.chk"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // A name is the four-digit record index, a dash, the id and the extension of the record's path,
  // so level1 with path level.dat becomes 0002-level1.dat.
  EXPECT_EQ(r.out, shown("unpacked", "0000-hero.bmp") + ": 10 bytes\n" +
                       shown("unpacked", "0001-jump.wav") + ": 500 bytes\n" +
                       shown("unpacked", "0002-level1.dat") + ": 3 bytes\n" +
                       "3 of 3 payloads written into unpacked\n");
  EXPECT_EQ(read("unpacked/0000-hero.bmp"), read("hero.bmp"));
  EXPECT_EQ(read("unpacked/0001-jump.wav"), read("jump.wav"));
  EXPECT_EQ(read("unpacked/0002-level1.dat"), "lvl");

  // Only the second file is changed, yet all three are refused because each already exists, and
  // the changed one keeps its text.
  write("unpacked/0001-jump.wav", "mine");
  // The --extract=DIR form works as well as a separate folder argument.
  auto again = run({"--extract=unpacked", "out.chk"});
  EXPECT_EQ(again.status, 1);
  const std::string notOverwritten = ": exists; not overwritten (--force replaces it)\n";
  EXPECT_EQ(again.err,
            "chunkdump: error: " + shown("unpacked", "0000-hero.bmp") + notOverwritten +
                "chunkdump: error: " + shown("unpacked", "0001-jump.wav") + notOverwritten +
                "chunkdump: error: " + shown("unpacked", "0002-level1.dat") + notOverwritten);
  EXPECT_EQ(again.out, "0 of 3 payloads written into unpacked\n");
  EXPECT_EQ(read("unpacked/0001-jump.wav"), "mine");

  // --force may come after the folder. It replaces every existing file, the changed one included.
  auto forced = run({"--extract", "unpacked", "--force", "out.chk"});
  EXPECT_EQ(forced.status, 0);
  EXPECT_EQ(read("unpacked/0001-jump.wav"), read("jump.wav"));
}

#ifndef _WIN32
// A payload past the file-size limit is reported and its partial file
// removed (it would block the next try); the others are still written.
TEST_F(Chunkdump, ExtractPastAFileSizeLimitGoesOn) {
  compileSample();
  // Under a 400-byte limit the 10- and 3-byte payloads fit but the 500-byte wave does not. Its
  // error is reported, the data record after it is still written, and the status is 1.
  auto r = runWithFileSizeLimit({"--extract", "unpacked", "out.chk"}, 400);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "chunkdump: error: " + shown("unpacked", "0001-jump.wav") +
                       ": cannot write: File too large\n");
  // The partial 0001-jump.wav is gone, so only the two complete payloads remain.
  EXPECT_EQ(namesIn("unpacked"), (std::set<std::string>{"0000-hero.bmp", "0002-level1.dat"}));
}
#endif

// Ids and paths from the file cannot name anything outside the folder, not
// even through a link planted there.
TEST_F(Chunkdump, ExtractStaysInsideItsFolder) {
  std::string file = "CHNK";
  // These ids try to climb out (.., backslashes, an absolute path), or consist of dots alone, or
  // hold control and invalid bytes; one is empty and one ends in a dot. All share one path, whose
  // extension .sh ends each name.
  const char* ids[] = {"../../x", "\\..\\x", "..", ".", "/etc/x", "a\x01\x1b[2J\x7f\xff", "", "x."};
  for (const char* id : ids) file += recordHead(id, "..\\..\\evil.sh", 0, 1) + "!";
  // Record 8 has no path and so no extension. Its name is 0008-link, the very name the planted
  // link takes.
  file += recordHead("link", "", 0, 1) + "?";
  write("hostile.chk", file);
  fs::create_directories("deep/out");
  std::error_code noLinks;
  // The link points at victim, which does not exist in the scratch folder; writing through the
  // link would create it.
  fs::create_symlink(dir() / "victim", "deep/out/0008-link", noLinks);
  // Where links cannot be made (Windows without the right to), a plain file
  // stands in for the planted one.
  if (noLinks) write("deep/out/0008-link", "planted");
  // Taken before the run, so any new entry beside deep, such as victim, would show up.
  const auto before = namesIn(dir());

  auto r = run({"--extract", "deep/out", "hostile.chk"});
  EXPECT_EQ(r.status, 1);
  // The planted entry is the only error; all eight hostile ids are written.
  EXPECT_EQ(r.err, "chunkdump: error: " + shown("deep/out", "0008-link") +
                       ": exists; not overwritten (--force replaces it)\n");
  // Separators, brackets and bytes that are not printable become underscores. Dots stay, since
  // they cannot climb once no separator remains. An empty id drops the dash, giving 0006.sh.
  EXPECT_EQ(namesIn(dir() / "deep/out"),
            (std::set<std::string>{"0000-.._.._x.sh", "0001-_.._x.sh", "0002-...sh", "0003-..sh",
                                   "0004-_etc_x.sh", "0005-a___2J__.sh", "0006.sh", "0007-x..sh",
                                   "0008-link"}));
  // Nothing escaped one level up or to the top of the scratch folder.
  EXPECT_EQ(namesIn(dir() / "deep"), std::set<std::string>{"out"});
  EXPECT_EQ(namesIn(dir()), before);
  EXPECT_FALSE(fs::exists(dir() / "victim"));

  // --force writes over the link itself, not through it: afterwards the entry is a plain file
  // holding the payload "?", and victim still does not exist.
  auto forced = run({"--extract", "deep/out", "--force", "hostile.chk"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_FALSE(fs::is_symlink("deep/out/0008-link"));
  EXPECT_EQ(read("deep/out/0008-link"), "?");
  EXPECT_FALSE(fs::exists(dir() / "victim"));
}

// --tree: each payload where its path says, below the folder; duplicates
// numbered; a path that would leave the folder gives the flat name instead.
TEST_F(Chunkdump, ExtractTreeRestoresTheFoldersOfThePaths) {
  // Paths mix backslash and slash separators, and hero2 repeats hero's path. The last four leave
  // the folder by climbing, by being absolute or by naming a drive, or they give no path at all.
  const std::string file =
      "CHNK" + recordHead("hero", "sprites\\hero.bmp", 0, 1) + "h" +
      recordHead("hero2", "sprites\\hero.bmp", 0, 2) + "h2" +
      recordHead("jump", "sounds/fx\\jump.wav", 0, 1) + "j" +
      recordHead("up", "..\\..\\evil.sh", 0, 1) + "!" + recordHead("abs", "/etc/x", 0, 1) + "/" +
      recordHead("drive", "C:\\x.bmp", 0, 1) + "c" + recordHead("none", "", 0, 1) + "n";
  write("pack.chk", file);
  const auto before = namesIn(dir());
  auto r = run({"--extract", "out", "--tree", "pack.chk"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string out = (fs::path("out") / "sprites").string();
  // The repeated path gets -2 before its extension. A flat name is the index and id, keeps the
  // extension when the path has one, and each line says why it is flat.
  EXPECT_EQ(r.out, shown(out.c_str(), "hero.bmp") + ": 1 bytes\n" +
                       shown(out.c_str(), "hero-2.bmp") + ": 2 bytes\n" +
                       (fs::path("out") / "sounds" / "fx" / "jump.wav").string() + ": 1 bytes\n" +
                       shown("out", "0003-up.sh") +
                       ": 1 bytes (its path leaves the folder: named by its index)\n" +
                       shown("out", "0004-abs") +
                       ": 1 bytes (its path leaves the folder: named by its index)\n" +
                       shown("out", "0005-drive.bmp") +
                       ": 1 bytes (its path leaves the folder: named by its index)\n" +
                       shown("out", "0006-none") + ": 1 bytes (no path: named by its index)\n" +
                       "7 of 7 payloads written into out\n");
  EXPECT_EQ(read("out/sprites/hero.bmp"), "h");
  EXPECT_EQ(read("out/sprites/hero-2.bmp"), "h2");
  EXPECT_EQ(read("out/sounds/fx/jump.wav"), "j");
  EXPECT_EQ(namesIn(dir() / "out"),
            (std::set<std::string>{"sprites", "sounds", "0003-up.sh", "0004-abs", "0005-drive.bmp",
                                   "0006-none"}));
  // Apart from out, nothing new appeared in the scratch folder, so no climbing path reached it.
  auto withOut = before;
  withOut.insert("out");
  EXPECT_EQ(namesIn(dir()), withOut);

  // Again: nothing is overwritten, each file reported, unless --force.
  write("out/sprites/hero-2.bmp", "mine");
  // Option order does not matter: --tree may come before --extract.
  auto again = run({"--tree", "--extract=out", "pack.chk"});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.out, "0 of 7 payloads written into out\n");
  EXPECT_NE(again.err.find("chunkdump: error: " + shown(out.c_str(), "hero-2.bmp") +
                           ": exists; not overwritten (--force replaces it)\n"),
            std::string::npos)
      << again.err;
  EXPECT_EQ(read("out/sprites/hero-2.bmp"), "mine");
  auto forced = run({"--extract", "out", "--tree", "--force", "pack.chk"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(read("out/sprites/hero-2.bmp"), "h2");
}

#ifndef _WIN32
// A link planted in the tree, as a folder or as a file, is never followed:
// what it points to outside stays as it was, with or without --force.
TEST_F(Chunkdump, ExtractTreeFollowsNoLink) {
  // Record a needs the folder sprites, which is a link to outside. Record b's top.bmp is a link to
  // a file outside.
  write("pack.chk", "CHNK" + recordHead("a", "sprites\\hero.bmp", 0, 1) + "h" +
                        recordHead("b", "top.bmp", 0, 1) + "t");
  fs::create_directories("outside");
  write("outside/top.bmp", "theirs");
  fs::create_directories("out");
  fs::create_directory_symlink(dir() / "outside", "out/sprites");
  fs::create_symlink(dir() / "outside/top.bmp", "out/top.bmp");
  // The same run happens twice, first without and then with --force, and each time the same checks
  // are made on what lies outside.
  for (const char* force : {"", "--force"}) {
    std::vector<std::string> args = {"--extract", "out", "--tree", "pack.chk"};
    if (*force != '\0') args.emplace_back(force);
    auto r = run(args);
    EXPECT_EQ(r.status, 1) << force;
    // The folder link is refused as a path component even under --force, and the error names that
    // component, sprites.
    EXPECT_NE(r.err.find("chunkdump: error: " + shown("out/sprites", "hero.bmp") +
                         ": sprites: a link or a file, not a folder\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(namesIn(dir() / "outside"), std::set<std::string>{"top.bmp"});
    EXPECT_EQ(read("outside/top.bmp"), "theirs");
  }
  // --force replaced the link itself with the payload.
  EXPECT_FALSE(fs::is_symlink("out/top.bmp"));
  EXPECT_EQ(read("out/top.bmp"), "t");
}
#endif

// The page goes to standard output, or to the file -o names; a damaged file
// gets its page and the listing's error. The chunk file itself is never
// written over.
TEST_F(Chunkdump, HtmlPageToStandardOutputOrAFile) {
  compileSample();
  // Without -o the whole page goes to standard output. It starts with the doctype, ends with the
  // closing html tag, and its data attributes give the record count and the status.
  auto out = run({"--html", "out.chk"});
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.err, "");
  EXPECT_EQ(out.out.rfind("<!DOCTYPE html>\n", 0), 0U);
  EXPECT_EQ(out.out.substr(out.out.size() - 8), "</html>\n");
  EXPECT_NE(out.out.find("data-records=\"3\" data-status=\"ok\""), std::string::npos);

  auto file = run({"--html", "-o", "page.html", "out.chk"});
  EXPECT_EQ(file.status, 0);
  EXPECT_EQ(file.out, "");
  EXPECT_EQ(file.err, "");
  // A page written through -o is byte for byte the page standard output gets, and nothing is
  // printed.
  EXPECT_EQ(read("page.html"), out.out);

  write("bad.chk", "CHNK" + recordHead("d", "d.bin", 0, 2) + "ab" + recordHead("e", "e", 7, 0));
  // The damaged file still gets a page, marked damaged with its one readable record. The listing's
  // error goes to standard error and the status is 1.
  auto damaged = run({"--html", "-o", "page.html", "bad.chk"});
  EXPECT_EQ(damaged.status, 1);
  EXPECT_EQ(damaged.err, "chunkdump: error: bad.chk: record 1 at offset 270: unknown kind 7\n");
  EXPECT_NE(read("page.html").find("data-records=\"1\" data-status=\"damaged\""),
            std::string::npos);

  const std::string chunkFile = read("out.chk");
  // Naming the chunk file itself as the page is refused, and the file keeps its bytes.
  auto self = run({"--html", "-o", "out.chk", "out.chk"});
  EXPECT_EQ(self.status, 1);
  EXPECT_EQ(self.err,
            "chunkdump: error: out.chk: is the chunk file being shown; not overwritten\n");
  EXPECT_EQ(read("out.chk"), chunkFile);

  // A missing folder for the page is an error, and the folder is not created.
  auto nowhere = run({"--html", "-o", "missing/page.html", "out.chk"});
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_EQ(nowhere.err,
            "chunkdump: error: missing/page.html: cannot write: No such file or directory\n");
  EXPECT_FALSE(fs::exists("missing"));
#ifndef _WIN32
  // A write that fails is reported; a device is written to, never removed.
  auto full = run({"--html", "-o", "/dev/full", "out.chk"});
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "chunkdump: error: /dev/full: cannot write: No space left on device\n");
  EXPECT_TRUE(fs::exists("/dev/full"));

  // A page cut short is removed rather than left half written.
  auto limited = runWithFileSizeLimit({"--html", "-o", "page.html", "out.chk"}, 4096);
  EXPECT_EQ(limited.status, 1);
  EXPECT_EQ(limited.err, "chunkdump: error: page.html: cannot write: File too large\n");
  EXPECT_FALSE(fs::exists("page.html"));
#endif
}

TEST_F(Chunkdump, HelpVersionAndUsageErrors) {
  // Help and version go to standard output with status 0, and the version is exactly one line.
  auto help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: chunkdump [--json] FILE\n", 0), 0U);
  EXPECT_EQ(help.err, "");
  auto version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("chunkdump ", 0), 0U);
  EXPECT_EQ(version.out.find('\n'), version.out.size() - 1);

  // Every usage error prints this synopsis after its message, on standard error.
  const std::string synopsis =
      "usage: chunkdump [--json] FILE\n"
      "       chunkdump --html [-o PAGE] [--preview-limit SIZE] [--page-limit SIZE] FILE\n"
      "       chunkdump --verify FILE...\n"
      "       chunkdump --extract DIR [--tree] [--force] FILE\n";
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Each case is a misuse caught before any file is read: status 2 and nothing on standard output.
  // An option that needs a value fails both when it comes last and in the empty --opt= form, and a
  // malformed size is quoted back.
  const Case cases[] = {
      {{}, "no chunk file given"},
      {{"--verify"}, "no chunk file to verify"},
      {{"a.chk", "b.chk"}, "one chunk file at a time (only --verify takes several)"},
      {{"--bogus", "a.chk"}, "unknown option '--bogus'"},
      {{"--json", "--verify", "a.chk"}, "--json and --verify cannot be used together"},
      {{"a.chk", "--extract"}, "--extract needs a folder"},
      {{"--extract=", "a.chk"}, "--extract needs a folder"},
      {{"--force", "a.chk"}, "--force only goes with --extract"},
      {{"--tree", "--html", "a.chk"}, "--tree only goes with --extract"},
      {{"--html", "--json", "a.chk"}, "--html and --json cannot be used together"},
      {{"-o", "page.html", "a.chk"}, "-o, --preview-limit and --page-limit only go with --html"},
      {{"--json", "--page-limit=1M", "a.chk"},
       "-o, --preview-limit and --page-limit only go with --html"},
      {{"--html", "a.chk", "-o"}, "-o needs a file name for the page"},
      {{"--html", "--preview-limit=", "a.chk"},
       "--preview-limit needs a size in bytes, as in 16M (K, M, G: KiB, MiB, GiB)"},
      {{"--html", "--preview-limit", "16MB", "a.chk"},
       "--preview-limit needs a size in bytes, as in 16M (K, M, G: KiB, MiB, GiB), not '16MB'"},
      {{"--html", "a.chk", "--page-limit"},
       "--page-limit needs a size in bytes, as in 16M (K, M, G: KiB, MiB, GiB)"},
  };
  for (const Case& c : cases) {
    auto r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.error;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "chunkdump: error: " + c.error + "\n" + synopsis);
  }
  // After "--" a name that looks like an option is a file.
  auto dashed = run({"--", "--json"});
  EXPECT_EQ(dashed.status, 1);
  EXPECT_EQ(dashed.err, "chunkdump: error: --json: cannot read: No such file or directory\n");
}

}  // namespace
