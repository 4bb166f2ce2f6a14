// The record statements' state machine and how it meets failures.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace {

using test::recordHead;

class Records : public test::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    write("a.bin", "aaa");
  }
};

struct Transition {
  const char* script;
  PendingRecord pending;
};

// Each script runs on a fresh state; the table lists which record it leaves
// pending, which a '}' after it ends (with none pending, that '}' closes the
// chunk file).
TEST(RecordStatements, Transitions) {
  const Transition table[] = {
      {"", std::nullopt},
      {"picture p", RecordKind::Picture},
      {"wave w", RecordKind::Wave},
      {"data d", RecordKind::Data},
      {"picture p data d", RecordKind::Data},
      {"data d wave w", RecordKind::Wave},
      {"data d chunk out.chk", std::nullopt},
      {"chunk out.chk picture p", RecordKind::Picture},
      {"chunk out.chk }", std::nullopt},
      {"chunk out.chk data d file a.bin }", std::nullopt},
      {"chunk out.chk data d file missing.bin }", RecordKind::Data},
      {"chunk out.chk data d file missing.bin } }", RecordKind::Data},
      {"data d file a.bin }", std::nullopt},
  };
  for (const Transition& t : table) {
    test::RecordingSink sink;
    sink.unopenable = {"missing.bin"};
    test::compileInto(sink, std::string(t.script) + " }\n");
    // The end of the script closes the chunk file after the probe.
    ASSERT_GE(sink.events.size(), 2U) << t.script;
    const std::string& probe = sink.events[sink.events.size() - 2];
    const std::string expected =
        t.pending ? "record " + std::string(chunkfile::kindName(*t.pending)) + " " : "close";
    EXPECT_TRUE(probe.starts_with(expected)) << t.script << ": " << probe;
  }
}

TEST_F(Records, MissingSourceIsTriedAgainByTheOuterBrace) {
  auto r = compile("chunk out.chk { data d1 { file missing.bin ; } }");
  EXPECT_EQ(r.out,
            "creating chunk file out.chk - \n"
            "(ID:d1)missing.bin : unable to open file\n"
            "(ID:d1)missing.bin : unable to open file\n");
  EXPECT_EQ(r.err,
            "test.chs:1:46: error: cannot open source 'missing.bin': No such file or directory\n"
            "test.chs:1:48: error: this '}' retried record 'd1' and so did not close chunk file "
            "'out.chk': cannot open source 'missing.bin': No such file or directory\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read("out.chk"), "CHNK");
}

TEST_F(Records, RecordWithoutChunkFileIsAnErrorNotSaved) {
  auto r = compile("data d { file a.bin }\nchunk out.chk } data e file a.bin }");
  EXPECT_EQ(r.out, "creating chunk file out.chk - \n");
  EXPECT_EQ(r.err,
            "test.chs:1:21: error: record 'd' (a.bin) not written: no chunk file is open\n"
            "test.chs:2:35: error: record 'e' (a.bin) not written: no chunk file is open (the '}' "
            "at 2:15 closed 'out.chk')\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read("out.chk"), "CHNK");
}

TEST_F(Records, SecondChunkStatementTakesTheLaterRecords) {
  write("b.bin", "bb");
  auto r = compile("chunk one.chk data a file a.bin } chunk two.chk data b file b.bin } }");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read("one.chk"), "CHNK" + recordHead("a", "a.bin", 0, 3) + "aaa");
  EXPECT_EQ(read("two.chk"), "CHNK" + recordHead("b", "b.bin", 0, 2) + "bb");
}

TEST_F(Records, PathCarriesOverToTheNextRecord) {
  auto r = compile("chunk out.chk data a file a.bin } data b } }");
  EXPECT_EQ(r.out,
            "creating chunk file out.chk - \na : data a.bin saved. 3 bytes\nb : data a.bin saved. "
            "3 bytes\n");
  EXPECT_EQ(read("out.chk"), "CHNK" + recordHead("a", "a.bin", 0, 3) + "aaa" +
                                 recordHead("b", "a.bin", 0, 3) + "aaa");
}

TEST_F(Records, LaterRecordStatementReplacesThePendingOne) {
  compile("chunk out.chk picture a data b file a.bin } }");
  EXPECT_EQ(read("out.chk"), "CHNK" + recordHead("b", "a.bin", 0, 3) + "aaa");
}

TEST_F(Records, BraceGluedToAWordDoesNotEndTheRecord) {
  // Had "loop}" ended d, the next '}' would close the chunk file and e fail.
  auto r = compile("chunk out.chk data d file a.bin loop} sysmem } data e } }");
  EXPECT_EQ(r.out,
            "creating chunk file out.chk - \nd : data a.bin saved. 3 bytes\ne : data a.bin saved. "
            "3 bytes\n");
  EXPECT_EQ(r.status, 0);
}

TEST_F(Records, ChunkFileCannotBeItsOwnSource) {
  auto r = compile("chunk out.chk data d file out.chk } }");
  EXPECT_EQ(r.out,
            "creating chunk file out.chk - \n"
            "(ID:d)out.chk : unable to open file\n"
            "(ID:d)out.chk : unable to open file\n");
  EXPECT_EQ(
      r.err,
      "test.chs:1:35: error: cannot open source 'out.chk': it is the chunk file being written\n"
      "test.chs:1:37: error: this '}' retried record 'd' and so did not close chunk file "
      "'out.chk': cannot open source 'out.chk': it is the chunk file being written\n");
  EXPECT_EQ(read("out.chk"), "CHNK");
}

TEST_F(Records, DirectoriesAndDevicesAreNoSources) {
  std::filesystem::create_directory("dir");
#ifdef _WIN32
  const std::string special = "NUL";
#else
  const std::string special = "fifo";
  ASSERT_EQ(mkfifo("fifo", 0600), 0);  // opening it must not wait for a writer
#endif
  const std::string secondLine = "data f file " + special + " }";
  auto r = compile("chunk out.chk data d file dir }\n" + secondLine);
  const std::string specialOut = "(ID:f)" + special + " : unable to open file\n";
  const std::string specialErr = "test.chs:2:" + std::to_string(secondLine.size()) +
                                 ": error: cannot open source '" + special +
                                 "': not a regular file\n";
  EXPECT_EQ(r.out,
            "creating chunk file out.chk - \n(ID:d)dir : unable to open file\n" + specialOut);
  EXPECT_EQ(r.err, "test.chs:1:31: error: cannot open source 'dir': Is a directory\n" + specialErr);
  EXPECT_EQ(read("out.chk"), "CHNK");
}

TEST_F(Records, BackslashesSeparateDirectories) {
  std::filesystem::create_directories("sub/deeper");
  write("sub/deeper/x.bin", "xy");
  auto r = compile("chunk sub\\out.chk data x file sub\\deeper\\x.bin } }");
  EXPECT_EQ(r.out,
            "creating chunk file sub\\out.chk - \nx : data sub\\deeper\\x.bin saved. 2 bytes\n");
  EXPECT_EQ(read("sub/out.chk"), "CHNK" + recordHead("x", "sub\\deeper\\x.bin", 0, 2) + "xy");
}

TEST_F(Records, SlashEndsAPathEvenInQuotes) {
  auto r = compile("chunk out.chk data d file \"sub/x.bin\" } }");
  // The rest, 'x.bin" }', is one word that opened a quote and took the '}'.
  EXPECT_EQ(r.out, "creating chunk file out.chk - \n(ID:d)sub : unable to open file\n");
}

TEST_F(Records, ChunkFileThatCannotBeCreated) {
  auto r = compile("chunk no\\such\\dir.chk data d file a.bin } }");
  EXPECT_EQ(r.out, "creating chunk file no\\such\\dir.chk - \n");
  EXPECT_EQ(r.err,
            "test.chs:1:7: error: cannot create chunk file 'no\\such\\dir.chk': No such file or "
            "directory\n"
            "test.chs:1:41: error: record 'd' (a.bin) not written: no chunk file is open\n");
  EXPECT_EQ(r.status, 1);
}

#ifndef _WIN32
TEST_F(Records, FullDeviceLeavesNoChunkFileOpen) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  auto r = compile("chunk \\dev\\full data d file a.bin } }");
  EXPECT_EQ(r.out, "creating chunk file \\dev\\full - \n");
  EXPECT_EQ(r.err,
            "test.chs:1:7: error: cannot write chunk file '\\dev\\full': No space left on device\n"
            "test.chs:1:35: error: record 'd' (a.bin) not written: no chunk file is open\n");
}
#endif

// Sources too large for the 32-bit length, as sparse files.
TEST_F(Records, SourceTooLargeForARecordStaysPending) {
  {
    std::FILE* f = std::fopen("huge.bin", "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fclose(f), 0);
  }
  std::error_code ec;
  std::filesystem::resize_file("huge.bin", 4294967295ULL - 147, ec);
  if (ec) GTEST_SKIP() << "no sparse files here: " << ec.message();
  auto r = compile("chunk out.chk picture p file huge.bin }");
  EXPECT_EQ(r.err,
            "test.chs:1:39: error: source 'huge.bin' is too large for a record: 4294967148 bytes, "
            "at most 4294967147 fit\n");
  // Still pending: the next '}' tries it again.
  std::filesystem::resize_file("huge.bin", 4294967296ULL, ec);
  r = compile("data d }");
  EXPECT_EQ(r.err,
            "test.chs:1:8: error: source 'huge.bin' is too large for a record: 4294967296 bytes, "
            "at most 4294967295 fit\n");
  EXPECT_EQ(read("out.chk"), "CHNK");
}

#ifndef _WIN32
// A source whose size changes while it is copied is refused and cut away
// whole. Kernel files show both ways: /proc ones say 0 bytes and hold more,
// /sys ones say 4096 and hold fewer.
TEST_F(Records, SourceThatChangesSizeWhileCopiedIsCutAway) {
  for (const std::string path :
       {"/proc/self/status", "/sys/kernel/mm/transparent_hugepage/enabled"}) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) continue;
    std::string scriptPath = path;
    std::replace(scriptPath.begin(), scriptPath.end(), '/', '\\');
    const std::string script =
        "chunk out.chk data p file " + scriptPath + " } data a file a.bin } }";
    auto r = test::compileText(script);
    EXPECT_EQ(r.out, "creating chunk file out.chk - \na : data a.bin saved. 3 bytes\n") << path;
    EXPECT_EQ(r.err, "test.chs:1:" + std::to_string(script.find('}') + 1) + ": error: source '" +
                         scriptPath + "' changed size while it was packed\n");
    // Only the record after it: its path field keeps the rest of the longer path.
    const auto records = test::splitRecords(read("out.chk"));
    ASSERT_EQ(records.size(), 1U) << path;
    EXPECT_EQ(records[0].id, test::field("a", 128));
    EXPECT_EQ(records[0].payload, "aaa");
  }
}

// A record that hits the file-size limit halfway is cut away whole; the
// records before and after it are kept.
// A file-size limit is a write failure: the chunk file is given up at once,
// and the records after it have no chunk file open.
TEST_F(Records, WriteFailureDropsTheChunkFile) {
  write("big.bin", std::string(300000, 'b'));  // more than waits in the copy buffer
  write("c.bin", "cc");
  write("s.chs", "chunk out.chk data a file a.bin } data b file big.bin } data c file c.bin } }");
  auto r = test::runChunkc({"s.chs"}, dir(), [] {
    const std::size_t afterFirst = 4 + 264 + 3;
    if (signal(SIGXFSZ, SIG_DFL) == SIG_ERR) _exit(127);  // chunkc itself must ignore it
    struct rlimit limit {};
    limit.rlim_cur = limit.rlim_max = afterFirst + 1000;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "creating chunk file out.chk - \n"
            "a : data a.bin saved. 3 bytes\n");
  EXPECT_EQ(r.err,
            "s.chs:1:55: error: chunk file 'out.chk' is not created: writing it failed: File too "
            "large\n"
            "s.chs:1:75: error: record 'c' (c.bin) not written: no chunk file is open\n");
  EXPECT_FALSE(std::filesystem::exists(dir() / "out.chk"));
}
#endif

}  // namespace
