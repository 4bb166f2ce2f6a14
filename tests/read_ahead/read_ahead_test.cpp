// Reading sources ahead: the plan of the sources a script opens, the window
// the workers stay in, and a run that prints, writes and opens the same with
// read-ahead as without it, even when a source changes under it.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/disk.h"
#include "read_ahead/read_ahead.h"
#include "read_ahead/source_plan.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// --- the plan ----------------------------------------------------------------

struct Planned {
  std::string path;
  int brace;  // which '}' byte of the script opens it, counted from 1
};

std::vector<Planned> planOf(const std::string& script) {
  SourcePlan plan(ScriptReader::fromText(script));
  std::vector<Planned> planned;
  while (!plan.ended()) {
    const std::optional<PlannedSource> source = plan.next(1000);
    if (!source) continue;
    int brace = 0;
    for (std::size_t i = 0; i <= source->offset; ++i) brace += script[i] == '}' ? 1 : 0;
    EXPECT_EQ(script[source->offset], '}') << script;
    planned.push_back({source->path, brace});
  }
  return planned;
}

TEST(SourcePlan, ListsTheOpensInTheOrderOfTheStatements) {
  struct Case {
    const char* script;
    std::vector<Planned> planned;
  };
  const Case cases[] = {
      // The outer '}' tries the last record again only if its open failed:
      // the same file needs no second read-ahead.
      {"chunk o.chk { data a { file a.bin ; } data b { file b.bin ; } }\n",
       {{"a.bin", 1}, {"b.bin", 2}}},
      {"chunk o.chk data a file a.bin } data b } }\n", {{"a.bin", 1}, {"a.bin", 2}}},
      {"data d file missing.bin } file other.bin } }\n", {{"missing.bin", 1}, {"other.bin", 2}}},
      {"data d file a.bin chunk o.chk } }\n", {}},
      {"file a.bin } } data d }\n", {{"a.bin", 3}}},
      {"data d file a.bin loop} sysmem } data e } }\n", {{"a.bin", 2}, {"a.bin", 3}}},
      {"data d /* } */ file \"my file.bin\" // }\n }\n", {{"my file.bin", 3}}},
      {"DATA d FILE a.bin }\n", {{"a.bin", 1}}},
      // data's id is "file"; the file statement's argument is the '}'.
      {"data file file } }\n", {{"}", 2}}},
      {"picture p file a.bin wave w data x file b.bin }\n", {{"b.bin", 1}}},
      {"data d file", {}},
      // The last word, with nothing after it, is not read.
      {"data d file a.bin } file b.bin", {{"a.bin", 1}}},
  };
  for (const Case& c : cases) {
    const std::vector<Planned> got = planOf(c.script);
    ASSERT_EQ(got.size(), c.planned.size()) << c.script;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].path, c.planned[i].path) << c.script;
      EXPECT_EQ(got[i].brace, c.planned[i].brace) << c.script;
    }
  }
}

// A path cut to the longest token names another file, which the statements
// never open: neither does the plan, nor a record without a path.
TEST(SourcePlan, LeavesOutWhatTheStatementsNeverOpen) {
  const std::string cut(ScriptReader::kMaxTokenSize + 1, 'p');
  EXPECT_TRUE(planOf("chunk o.chk data d file " + cut + " } }\n").empty());
  EXPECT_TRUE(planOf("chunk o.chk data d } }\n").empty());
  // A whole path after the cut one is planned again.
  const std::vector<Planned> planned =
      planOf("data d file " + cut + " } file a.bin } data e } }\n");
  ASSERT_EQ(planned.size(), 2U);
  EXPECT_EQ(planned[0].path, "a.bin");
  EXPECT_EQ(planned[0].brace, 2);
  EXPECT_EQ(planned[1].brace, 3);
}

// --- the workers, watched --------------------------------------------------------

// The system's disk, with every read-ahead call recorded and a way to wait
// for one, and a pause before the output's first read of a source.
class WatchedDisk : public platform::SystemDisk {
 public:
  // Called with each path tried and each piece asked for, under the lock.
  std::function<void(const std::string& path)> onOpen;
  std::function<void(const std::string& path, std::uint64_t length)> onRead;
  // Called once, before the first read of a source's bytes.
  std::function<void()> beforeFirstRead;

  std::optional<platform::OpenedFile> openToReadAhead(const std::string& path,
                                                      std::string& error) override {
    std::optional<platform::OpenedFile> opened = SystemDisk::openToReadAhead(path, error);
    const std::lock_guard<std::mutex> lock(mutex_);
    tried_.emplace_back(path);
    if (opened) pathOf_[opened->file.native()] = path;
    if (onOpen) onOpen(path);
    changed_.notify_all();
    return opened;
  }

  bool startReading(const platform::File& file, std::uint64_t offset, std::uint64_t length,
                    std::string& error) override {
    const bool started = SystemDisk::startReading(file, offset, length, error);
    const std::lock_guard<std::mutex> lock(mutex_);
    const std::string& path = pathOf_[file.native()];
    asked_[path] += length;
    if (onRead) onRead(path, length);
    changed_.notify_all();
    return started;
  }

  // Waits until `path` was tried (opened or not), or `bytes` of it asked
  // for. The limit only keeps a broken read-ahead from hanging the test.
  bool waitUntilTried(const std::string& path) {
    return waitUntil([&] { return std::find(tried_.begin(), tried_.end(), path) != tried_.end(); });
  }
  bool wasTried(const std::string& path) {
    const std::lock_guard<std::mutex> lock(mutex_);
    return std::find(tried_.begin(), tried_.end(), path) != tried_.end();
  }
  bool waitUntilAsked(const std::string& path, std::uint64_t bytes) {
    return waitUntil([&] { return asked_[path] >= bytes; });
  }

  std::optional<std::size_t> readSome(const platform::File& file, void* buffer,
                                      std::size_t capacity, std::string& error) override {
    if (beforeFirstRead) {
      beforeFirstRead();
      beforeFirstRead = nullptr;
    }
    return SystemDisk::readSome(file, buffer, capacity, error);
  }

 private:
  bool waitUntil(const std::function<bool()>& done) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), done);
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> tried_;
  std::map<platform::File::Native, std::string> pathOf_;
  std::map<std::string, std::uint64_t> asked_;
};

class ReadAheadTest : public test::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    if (!platform::SystemDisk().readsAhead()) GTEST_SKIP() << "no read-ahead on this system";
  }
};

// The statements move on one source at a time, each only once the workers
// took it; the workers must never open a source beyond the window's files,
// nor ask for more of the sources ahead than its bytes, nor for more of one
// source than its head.
TEST_F(ReadAheadTest, WorkersStayWithinTheWindow) {
  constexpr int kSources = 10;
  constexpr std::uint64_t kSize = std::uint64_t{300} * 1024;  // longer than the head asked for
  const ReadAhead::Window window{2, std::uint64_t{512} * 1024, std::uint64_t{256} * 1024};
  std::string script = "chunk o.chk\n";
  for (int i = 0; i < kSources; ++i) {
    write("f" + std::to_string(i) + ".bin", std::string(kSize, 'x'));
    script += "data d { file f" + std::to_string(i) + ".bin ; }\n";
  }
  const auto indexOf = [](const std::string& path) { return std::stoi(path.substr(1)); };

  // Raised before the statements reach a source, so the workers never see a
  // window that this value has not seen first.
  std::atomic<int> reached{-1};
  std::map<int, std::uint64_t> asked;
  WatchedDisk disk;
  disk.onOpen = [&](const std::string& path) {
    EXPECT_LE(indexOf(path), reached + static_cast<int>(window.files)) << path;
  };
  disk.onRead = [&](const std::string& path, std::uint64_t length) {
    EXPECT_LE(asked[indexOf(path)] += length, window.perSource) << path;
    std::uint64_t ahead = 0;
    for (const auto& [index, bytes] : asked) ahead += index > reached ? bytes : 0;
    EXPECT_LE(ahead, window.bytes) << path;
  };

  ScriptReader reader = ScriptReader::fromText(script);
  SourcePlan plan(reader.fromStart());
  test::RecordingSink output;
  ReadAhead readAhead(reader, 3, disk, output, {}, window);
  for (int i = 0; i < kSources; ++i) {
    const std::optional<PlannedSource> source = plan.next(1000);
    ASSERT_TRUE(source);
    ASSERT_TRUE(disk.waitUntilTried(source->path)) << source->path;
    reached = i;
    readAhead.reached(source->offset);
  }
}

// The workers open each source where the statements will: under the folder
// that --sourcedir names.
TEST_F(ReadAheadTest, TakesSourcesFromTheSourceFolder) {
  fs::create_directory("in");
  write("in/a.bin", "a");
  WatchedDisk disk;
  ScriptReader reader = ScriptReader::fromText("chunk out.chk data a { file a.bin ; } }\n");
  test::RecordingSink output;
  ReadAhead readAhead(reader, 1, disk, output, "in");
  EXPECT_TRUE(disk.waitUntilTried(platform::pathUnder("in", "a.bin")));
}

// A source replaced (or rewritten) after the workers asked for it is packed
// as it is at its record's turn. It is larger than one piece, so that the
// workers ask for it though it is cached.
TEST_F(ReadAheadTest, SourceChangedAfterItWasReadAheadIsPackedAsItIsAtItsTurn) {
  const std::string script = "chunk out.chk { data a { file a.bin ; } data b { file b.bin ; } }\n";
  const std::string newBytes(5000, 'n');
  const std::function<void()> changes[] = {
      [&] {  // a new file renamed over the old one
        write("b.tmp", newBytes);
        fs::rename("b.tmp", "b.bin");
      },
      [&] { write("b.bin", newBytes); },  // the same file rewritten
  };
  for (const auto& change : changes) {
    write("a.bin", "aaa");
    write("b.bin", std::string(200000, 'o'));
    WatchedDisk disk;
    // While record a is copied, once b is read ahead, b changes.
    disk.beforeFirstRead = [&] {
      EXPECT_TRUE(disk.waitUntilAsked("b.bin", 200000));
      change();
    };
    test::CompileOptions options;
    options.disk = &disk;
    options.jobs = 2;
    auto r = test::compileText(script, options);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "creating chunk file out.chk - \n"
              "a : data a.bin saved. 3 bytes\n"
              "b : data b.bin saved. 5000 bytes\n");
    const auto records = test::splitRecords(read("out.chk"));
    ASSERT_EQ(records.size(), 2U);
    EXPECT_TRUE(records[1].payload == newBytes);
  }
}

// A chunk file written earlier in the run is packed with its final bytes,
// however early the workers tried it.
TEST_F(ReadAheadTest, ChunkFileOfTheRunIsPackedWithItsFinalBytes) {
  write("s.bin", std::string(70000, 's'));
  const std::string script =
      "chunk a.chk { data x { file s.bin ; } }\n"
      "chunk b.chk { data y { file a.chk ; } }\n";
  WatchedDisk disk;
  disk.beforeFirstRead = [&] { EXPECT_TRUE(disk.waitUntilTried("a.chk")); };
  test::CompileOptions options;
  options.disk = &disk;
  options.jobs = 4;
  auto r = test::compileText(script, options);
  const std::string a = read("a.chk");
  EXPECT_EQ(a.size(), 4U + 264U + 70000U);
  EXPECT_EQ(r.out,
            "creating chunk file a.chk - \n"
            "x : data s.bin saved. 70000 bytes\n"
            "creating chunk file b.chk - \n"
            "y : data a.chk saved. " +
                std::to_string(a.size()) + " bytes\n");
  const auto records = test::splitRecords(read("b.chk"));
  ASSERT_EQ(records.size(), 1U);
  EXPECT_TRUE(records[0].payload == a);
}

// The workers never open the file that a cut path's first bytes name,
// though it exists: the statements would not.
TEST_F(ReadAheadTest, NeverOpensTheFileACutPathNames) {
  const std::string cut(ScriptReader::kMaxTokenSize, 'p');
  write(cut, "decoy");
  write("a.bin", "a");
  write("b.bin", "bb");
  WatchedDisk disk;
  // While record a is copied, the one worker takes the sources after it in
  // order: the cut path, were it planned, before b.bin.
  disk.beforeFirstRead = [&] { EXPECT_TRUE(disk.waitUntilTried("b.bin")); };
  test::CompileOptions options;
  options.disk = &disk;
  options.jobs = 2;
  const auto r = test::compileText(
      "chunk out.chk data a file a.bin } data c file " + cut + "x } data b file b.bin } }\n",
      options);
  EXPECT_NE(r.out.find("b : data b.bin saved."), std::string::npos) << r.out;
  EXPECT_FALSE(disk.wasTried(cut));
}

TEST_F(ReadAheadTest, OpensOnlyRegularFiles) {
  write("a.bin", "abc");
  fs::create_directory("dir");
  std::vector<std::string> refused = {"dir", "missing.bin"};
#ifndef _WIN32
  ASSERT_EQ(mkfifo("fifo", 0600), 0);  // no writer: opening it could wait forever
  refused.emplace_back("fifo");
  if (fs::exists("/dev/zero")) refused.emplace_back("\\dev\\zero");
#endif
  platform::SystemDisk disk;
  for (const std::string& path : refused) {
    std::string error;
    EXPECT_FALSE(disk.openToReadAhead(path, error)) << path;
    EXPECT_FALSE(error.empty()) << path;
  }
  std::string error;
  const std::optional<platform::OpenedFile> opened = disk.openToReadAhead("a.bin", error);
  ASSERT_TRUE(opened) << error;
  EXPECT_EQ(opened->size, 3U);
  EXPECT_TRUE(disk.startReading(opened->file, 0, opened->size, error)) << error;
}

// --- the whole program, with read-ahead and without -------------------------------

// Runs the chunkc binary on each script with --jobs 1 and with --jobs 4,
// each in a fresh folder made alike, and compares everything a user sees:
// status, both streams, every file the run leaves and the depfile.
struct OutputCase {
  const char* name;
  std::function<void(const fs::path& dir)> setUp;
};

struct RunOutput {
  test::RunResult run;
  std::map<std::string, std::string> files;
};

// Both runs use one folder (the depfile names it), emptied and made anew.
RunOutput runWithJobs(const OutputCase& c, const fs::path& dir, const char* jobs) {
  for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
  c.setUp(dir);
  RunOutput output;
  output.run = test::runChunkc({"--depfile", "deps.d", "--jobs", jobs, "s.chs"}, dir);
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file())
      output.files[fs::relative(entry.path(), dir).generic_string()] = test::readFile(entry.path());
  }
  return output;
}

std::function<void(const fs::path&)> scriptWith(std::string script,
                                                std::map<std::string, std::string> sources) {
  return [script = std::move(script), sources = std::move(sources)](const fs::path& dir) {
    test::writeFile(dir / "s.chs", script);
    for (const auto& [path, bytes] : sources) {
      fs::create_directories((dir / path).parent_path());
      test::writeFile(dir / path, bytes);
    }
  };
}

std::function<void(const fs::path&)> goldenScript(const char* name,
                                                  std::map<std::string, std::string> sources) {
  return [name, sources = std::move(sources)](const fs::path& dir) {
    fs::copy_file(fs::path(CHUNKC_GOLDEN_DIR) / name, dir / "s.chs");
    for (const auto& [path, bytes] : sources) {
      fs::create_directories((dir / path).parent_path());
      test::writeFile(dir / path, bytes);
    }
  };
}

std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  return bytes;
}

TEST(ReadAheadOutput, SameWithReadAheadAsWithout) {
  std::string many = "chunk many.chk {\n";
  std::map<std::string, std::string> manySources;
  for (int i = 0; i < 300; ++i) {
    const std::string name = "s" + std::to_string(i) + ".bin";
    if (i % 7 != 3) manySources[name] = pattern(static_cast<std::size_t>(i) * 37);
    many += (i % 3 == 0 ? "  picture p" : "  wave w") + std::to_string(i) + " { file " + name +
            " ; volume 0.5 ; }\n";
  }
  many += "}\n";

  std::vector<OutputCase> cases = {
      {"golden records", goldenScript("records.chs", {{"two words.bin", "2w"},
                                                      {"sub/one.bin", "1"},
                                                      {"thousand.bin", pattern(1000)},
                                                      {"empty.bin", ""}})},
      {"golden properties", goldenScript("properties.chs", {{"src.bin", pattern(20)}})},
      {"example",
       [](const fs::path& dir) {
         const fs::path examples = CHUNKC_EXAMPLES_DIR;
         fs::copy_file(examples / "game.chs", dir / "s.chs");
         fs::copy(examples / "assets", dir / "assets");
       }},
      {"missing source tried again",
       scriptWith("chunk out.chk { data d1 { file missing.bin ; } }\n", {})},
      {"errors to the end",
       scriptWith("chunk out.chk data d file none.bin } data e file a.bin } }\n",
                  {{"a.bin", "abc"}})},
      {"record without chunk file",
       scriptWith("data d { file a.bin }\nchunk out.chk } data e file a.bin }\n",
                  {{"a.bin", "a"}})},
      {"two chunk files",
       scriptWith("chunk one.chk data a file a.bin } chunk two.chk data b file b.bin } }\n",
                  {{"a.bin", "aaa"}, {"b.bin", "bb"}})},
      {"path carried over",
       scriptWith("chunk out.chk data a file a.bin } data b } }\n", {{"a.bin", "aaa"}})},
      {"chunk file as its own source", scriptWith("chunk out.chk data d file out.chk } }\n", {})},
      {"chunk file of the run as a later source",
       scriptWith("chunk a.chk { data x { file s.bin ; } }\n"
                  "chunk b.chk { data y { file a.chk ; } } }\n",
                  {{"s.bin", pattern(70000)}})},
      {"folders", scriptWith("chunk sub\\out.chk data x file sub\\deeper\\x.bin } "
                             "data y file sub } }\n",
                             {{"sub/deeper/x.bin", "xy"}})},
      {"many sources, some missing", scriptWith(many, manySources)},
  };
#ifndef _WIN32
  cases.push_back({"a FIFO among the sources", [](const fs::path& dir) {
                     scriptWith(
                         "chunk out.chk data a file a.bin } data f file fifo } "
                         "data b file b.bin } }\n",
                         {{"a.bin", "aaa"}, {"b.bin", pattern(5000)}})(dir);
                     ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
                   }});
#endif
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.name);
    const test::TempDir dir;
    const RunOutput without = runWithJobs(c, dir.path(), "1");
    const RunOutput with = runWithJobs(c, dir.path(), "4");
    EXPECT_EQ(with.run.status, without.run.status);
    EXPECT_EQ(with.run.out, without.run.out);
    EXPECT_EQ(with.run.err, without.run.err);
    EXPECT_EQ(with.files.size(), without.files.size());
    for (const auto& [name, bytes] : without.files) {
      const auto found = with.files.find(name);
      ASSERT_NE(found, with.files.end()) << name;
      EXPECT_TRUE(found->second == bytes) << name << " differs";
    }
    EXPECT_NE(without.files.count("deps.d"), 0U);
  }
}

}  // namespace
