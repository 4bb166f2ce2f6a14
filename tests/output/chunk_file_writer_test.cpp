// The chunk file writer when its file operations fail: a chunk file never
// keeps a partial record, whichever byte a write fails at. The failures are
// made in-process, so these tests run on every system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "output/chunk_file_writer.h"
#include "support/test_support.h"

namespace {

using test::recordHead;

// The system's own operations, but with a limit on the size of the files it
// writes, as a file-size limit or a full disk sets one: a write that would
// pass `limit` writes what fits and fails. Reads and cuts fail on demand.
class LimitedDisk : public platform::SystemDisk {
 public:
  std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
  int failingRead = -1;  // which read fails, counted from 0; -1: none
  bool failCut = false;
  bool failClose = false;
  bool failMove = false;

  std::optional<platform::OutputFile> createOutput(const std::string& path,
                                                   std::string& error) override {
    position_ = 0;
    return SystemDisk::createOutput(path, error);
  }

  std::optional<std::size_t> readSome(const platform::File& file, void* buffer,
                                      std::size_t capacity, std::string& error) override {
    if (reads_++ == failingRead) {
      error = "Input/output error";
      return std::nullopt;
    }
    return SystemDisk::readSome(file, buffer, capacity, error);
  }

  bool writeAll(const platform::File& file, const platform::ConstBuffer* pieces, std::size_t count,
                std::string& error) override {
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint64_t room = limit - std::min(limit, position_);
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(room, pieces[i].size));
      const platform::ConstBuffer fits{pieces[i].data, n};
      if (!SystemDisk::writeAll(file, &fits, 1, error)) return false;
      position_ += n;
      if (n < pieces[i].size) {
        error = "File too large";
        return false;
      }
    }
    return true;
  }

  bool truncateTo(const platform::File& file, std::uint64_t size, std::string& error) override {
    if (failCut) {
      error = "Invalid argument";
      return false;
    }
    position_ = size;
    return SystemDisk::truncateTo(file, size, error);
  }

  platform::Commit commitOutput(platform::OutputFile& output, std::string& error) override {
    if (failMove) {
      SystemDisk::discardOutput(output);
      error = "Permission denied";
      return platform::Commit::Failed;
    }
    const platform::Commit commit = SystemDisk::commitOutput(output, error);
    return failClose && commit == platform::Commit::Moved ? platform::Commit::MovedUnclosed
                                                          : commit;
  }

 private:
  std::uint64_t position_ = 0;
  int reads_ = 0;
};

class WriterFailures : public test::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    write("a.bin", "aaa");
    // Larger than the copy buffer, so that it goes out in several writes.
    write("b.bin", std::string(ChunkFileWriter::kCopyBufferSize + 1000, 'b'));
    write("c.bin", "cc");
  }
};

constexpr const char* kScript =
    "chunk out.chk data a file a.bin } data b file b.bin } data c file c.bin } }";

test::RunResult compileWith(LimitedDisk& disk) {
  test::CompileOptions options;
  options.disk = &disk;
  return test::compileText(kScript, options);
}

struct Packed {
  std::string bytes;
  std::string saved;  // the lines printed for it
};

// Every byte up to 270 before each edge (but not before the magic's end),
// and a spread across the rest up to `total`.
std::vector<std::uint64_t> limitsAround(std::initializer_list<std::uint64_t> edges,
                                        std::uint64_t total) {
  std::vector<std::uint64_t> limits;
  for (const std::uint64_t edge : edges) {
    for (std::uint64_t k = edge - std::min<std::uint64_t>(edge - 4, 270); k <= edge; ++k)
      limits.push_back(k);
  }
  for (std::uint64_t k = 300; k < total; k += 9973) limits.push_back(k);
  return limits;
}

// Whatever byte past the magic the limit falls on, short of the whole file,
// the chunk file is dropped at once: the old target keeps its bytes (no new
// one is made), and the records after the failing write are records with no
// chunk file open. Small records wait in the copy buffer and go out
// together, a (small) before b (large) is written and c (small) at the
// close: a failure shows at the record, or the close, whose write fails.
TEST_F(WriterFailures, WriteFailingAtAnyByteDropsTheChunkFile) {
  const std::string b(ChunkFileWriter::kCopyBufferSize + 1000, 'b');
  const Packed records[] = {
      {recordHead("a", "a.bin", 0, 3) + "aaa", "a : data a.bin saved. 3 bytes\n"},
      {recordHead("b", "b.bin", 0, static_cast<std::uint32_t>(b.size())) + b,
       "b : data b.bin saved. " + std::to_string(b.size()) + " bytes\n"},
      {recordHead("c", "c.bin", 0, 2) + "cc", "c : data c.bin saved. 2 bytes\n"},
  };
  const std::uint64_t afterA = 4 + records[0].bytes.size();
  const std::uint64_t afterB = afterA + records[1].bytes.size();
  const std::uint64_t total = afterB + records[2].bytes.size();
  const std::vector<std::uint64_t> limits = limitsAround({4, afterA, total - 266, total}, total);
  const std::string old = "CHNK" + recordHead("o", "o.bin", 0, 1) + "o";
  for (const bool existed : {true, false}) {
    for (const std::uint64_t limit : limits) {
      SCOPED_TRACE("limit " + std::to_string(limit) + (existed ? " over a file" : ""));
      std::filesystem::remove("out.chk");
      if (existed) write("out.chk", old);
      LimitedDisk disk;
      disk.limit = limit;
      const auto r = compileWith(disk);
      const std::string dropped = std::string("error: chunk file 'out.chk' ") +
                                  (existed ? "keeps its last good bytes" : "is not created") +
                                  ": writing it failed: File too large\n";
      std::string saved = "creating chunk file out.chk - \n" + records[0].saved;
      std::string errors;
      if (limit < afterB) {  // a's write, or b's
        errors = "test.chs:1:53: " + dropped +
                 "test.chs:1:73: error: record 'c' (c.bin) not written: no chunk file is open\n";
      } else {
        saved += records[1].saved + records[2].saved;
        if (limit < total) errors = "test.chs:1:75: " + dropped;  // c's write, at the close
      }
      EXPECT_EQ(r.out, saved);
      EXPECT_EQ(r.err, errors);
      EXPECT_EQ(r.status, limit < total ? 1 : 0);
      if (limit >= total) {
        EXPECT_EQ(read("out.chk"), "CHNK" + records[0].bytes + records[1].bytes + records[2].bytes);
      } else if (existed) {
        EXPECT_EQ(read("out.chk"), old);
      } else {
        EXPECT_FALSE(std::filesystem::exists("out.chk"));
      }
      EXPECT_EQ(test::namesIn(".").size(), existed || limit >= total ? 4U : 3U);
    }
  }
}

// Many small records go out in few writes, each whole.
TEST_F(WriterFailures, SmallRecordsGoOutTogether) {
  class CountingDisk : public platform::SystemDisk {
   public:
    bool writeAll(const platform::File& file, const platform::ConstBuffer* pieces,
                  std::size_t count, std::string& error) override {
      ++writes;
      return SystemDisk::writeAll(file, pieces, count, error);
    }
    int writes = 0;
  };
  std::string script = "chunk many.chk\n";
  for (int i = 0; i < 200; ++i) {
    write("s" + std::to_string(i) + ".bin", std::string(static_cast<std::size_t>(i) * 13, 's'));
    script += "data d" + std::to_string(i) + " { file s" + std::to_string(i) + ".bin ; }\n";
  }
  CountingDisk disk;
  test::CompileOptions options;
  options.disk = &disk;
  const auto r = test::compileText(script + "}\n", options);
  EXPECT_EQ(r.status, 0) << r.err;
  // 200 records of 264 to 2,851 bytes: some 310 KiB, in two or three writes
  // after the magic.
  EXPECT_LE(disk.writes, 4);
  const auto packed = test::splitRecords(read("many.chk"));
  ASSERT_EQ(packed.size(), 200U);
  for (std::size_t i = 0; i < packed.size(); ++i) EXPECT_EQ(packed[i].payload.size(), i * 13);
}

TEST_F(WriterFailures, ReadFailureCutsTheRecordAway) {
  for (int failing = 0; failing < 4; ++failing) {
    LimitedDisk disk;
    disk.failingRead = failing;
    const auto r = compileWith(disk);
    const auto records = test::splitRecords(read("out.chk"));
    // The reads: a (1), b (2), c (1).
    const char* failed = failing == 0 ? "a.bin" : failing == 3 ? "c.bin" : "b.bin";
    EXPECT_EQ(records.size(), 2U) << failing;
    EXPECT_EQ(r.err, "test.chs:1:" + std::to_string(std::string(kScript).find(failed) + 7) +
                         ": error: cannot read source '" + failed + "': Input/output error\n")
        << failing;
    for (const auto& record : records) {
      EXPECT_NE(record.path.substr(0, 5), failed) << failing;
    }
  }
}

// When a source fails halfway and its part of a record cannot be cut away,
// the chunk file is dropped: never moved over its target with a partial
// record, the old file stays, and the records after it say so.
TEST_F(WriterFailures, FailedCutDropsTheChunkFile) {
  const std::string old = "CHNK" + recordHead("o", "o.bin", 0, 1) + "o";
  write("out.chk", old);
  LimitedDisk disk;
  disk.failingRead = 2;  // b's second read: its head and first piece are in
  disk.failCut = true;
  const auto r = compileWith(disk);
  EXPECT_EQ(r.out, "creating chunk file out.chk - \na : data a.bin saved. 3 bytes\n");
  EXPECT_EQ(r.err,
            "test.chs:1:53: error: cannot read source 'b.bin': Input/output error; chunk file "
            "'out.chk' keeps its last good bytes: cutting the record away failed: Invalid "
            "argument\n"
            "test.chs:1:73: error: record 'c' (c.bin) not written: no chunk file is open\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read("out.chk"), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                          std::filesystem::directory_iterator()),
            4);  // the sources and the old chunk file
}

TEST_F(WriterFailures, FailedCloseIsAnError) {
  LimitedDisk disk;
  disk.failClose = true;
  const auto r = compileWith(disk);
  EXPECT_EQ(r.err, "test.chs:1:75: error: cannot close chunk file 'out.chk'\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(test::splitRecords(read("out.chk")).size(), 3U);
}

// When not even the magic can be written, no partial file is left: an old
// chunk file keeps its bytes, and a new one is not created.
TEST_F(WriterFailures, MagicThatCannotBeWrittenLeavesNoPartialFile) {
  const std::string old = "CHNK" + recordHead("o", "o.bin", 0, 1) + "o";
  for (const bool existed : {true, false}) {
    for (std::uint64_t limit = 0; limit < 4; ++limit) {
      if (existed) {
        write("out.chk", old);
      } else {
        std::filesystem::remove("out.chk");
      }
      LimitedDisk disk;
      disk.limit = limit;
      const auto r = compileWith(disk);
      EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1),
                "test.chs:1:7: error: cannot write chunk file 'out.chk': File too large\n")
          << limit;
      EXPECT_EQ(std::filesystem::exists("out.chk"), existed) << limit;
      if (existed) {
        EXPECT_EQ(read("out.chk"), old) << limit;
      }
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                              std::filesystem::directory_iterator()),
                existed ? 4 : 3)
          << limit;
    }
  }
}

// A chunk file that cannot be moved over its target leaves the target as
// it was, and nothing beside it.
TEST_F(WriterFailures, FailedMoveKeepsTheOldFile) {
  const std::string old = "CHNK" + recordHead("o", "o.bin", 0, 1) + "o";
  write("out.chk", old);
  LimitedDisk disk;
  disk.failMove = true;
  const auto r = compileWith(disk);
  EXPECT_EQ(r.err,
            "test.chs:1:75: error: cannot move chunk file 'out.chk' over its target: Permission "
            "denied\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read("out.chk"), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                          std::filesystem::directory_iterator()),
            4);
}

}  // namespace

#ifndef _WIN32
// A chunk file with a name as long as a name may be is replaced like any
// other: the temporary name beside it is cut to fit, whatever the target's
// length (on Windows a whole path has room for less).
TEST(Replacement, NamesUpToTheLongestAllowedAreReplacedWhole) {
  for (const std::size_t length : {247U, 250U, 255U}) {
    test::TempDir dir;
    test::writeFile(dir.path() / "a.bin", "aaa");
    const std::string name = std::string(length - 4, 'n') + ".chk";
    test::writeFile(dir.path() / name, "old bytes");
    test::writeFile(dir.path() / "s.chs", "chunk " + name + " data a file a.bin } }\n");
    const auto r =
        test::runChunkc({"--depfile", std::string(length - 2, 'd') + ".d", "s.chs"}, dir.path());
    EXPECT_EQ(r.err, "") << length;
    EXPECT_EQ(r.status, 0) << length;
    EXPECT_EQ(test::readFile(dir.path() / name), "CHNK" + recordHead("a", "a.bin", 0, 3) + "aaa")
        << length;
    EXPECT_EQ(test::namesIn(dir.path()).size(), 4U) << length;  // nothing left beside them
  }
}
#endif
