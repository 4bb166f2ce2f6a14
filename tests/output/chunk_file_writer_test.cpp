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

// Whatever byte the limit falls on, the chunk file holds exactly the records
// that fit whole, one after the other: a record cut short by the limit is
// cut away and the next one still goes in where it fits.
TEST_F(WriterFailures, WriteFailingAtAnyByteLeavesOnlyWholeRecords) {
  const std::string b(ChunkFileWriter::kCopyBufferSize + 1000, 'b');
  const Packed records[] = {
      {recordHead("a", "a.bin", 0, 3) + "aaa", "a : data a.bin saved. 3 bytes\n"},
      {recordHead("b", "b.bin", 0, static_cast<std::uint32_t>(b.size())) + b,
       "b : data b.bin saved. " + std::to_string(b.size()) + " bytes\n"},
      {recordHead("c", "c.bin", 0, 2) + "cc", "c : data c.bin saved. 2 bytes\n"},
  };
  const std::uint64_t total =
      4 + records[0].bytes.size() + records[1].bytes.size() + records[2].bytes.size();
  // Every byte around the record boundaries and a spread across the payload.
  std::vector<std::uint64_t> limits;
  for (std::uint64_t edge : {std::uint64_t{4}, std::uint64_t{4 + 267}, total - 266, total}) {
    for (std::uint64_t k = edge - std::min<std::uint64_t>(edge - 4, 270); k <= edge; ++k)
      limits.push_back(k);
  }
  for (std::uint64_t k = 300; k < total; k += 9973) limits.push_back(k);

  for (const std::uint64_t limit : limits) {
    LimitedDisk disk;
    disk.limit = limit;
    const auto r = compileWith(disk);
    std::string expected = "CHNK";
    std::string saved = "creating chunk file out.chk - \n";
    for (const Packed& record : records) {
      if (expected.size() + record.bytes.size() > limit) continue;
      expected += record.bytes;
      saved += record.saved;
    }
    ASSERT_EQ(read("out.chk"), expected) << "limit " << limit;
    EXPECT_EQ(r.out, saved) << "limit " << limit;
    EXPECT_EQ(r.status, limit < total ? 1 : 0) << "limit " << limit;
  }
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

// When even the cut fails, the chunk file is closed: nothing more is written
// after a partial record, and the records after it say so.
TEST_F(WriterFailures, FailedCutClosesTheChunkFile) {
  // Not moved over its target with a partial record: the old file stays.
  const std::string old = "CHNK" + recordHead("o", "o.bin", 0, 1) + "o";
  write("out.chk", old);
  LimitedDisk disk;
  disk.limit = 4 + 267 + 1000;
  disk.failCut = true;
  const auto r = compileWith(disk);
  EXPECT_EQ(r.out, "creating chunk file out.chk - \na : data a.bin saved. 3 bytes\n");
  EXPECT_EQ(r.err,
            "test.chs:1:53: error: cannot write chunk file 'out.chk': File too large\n"
            "test.chs:1:53: error: cannot cut chunk file 'out.chk' back to its last whole record: "
            "Invalid argument; it is closed and its target left as it was\n"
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
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
      ++files;
    EXPECT_EQ(files, 4U) << length;  // nothing left beside them
  }
}
#endif
