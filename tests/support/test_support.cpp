/*
 * Implements the test helpers: file reads and writes, scratch folders, in-process compiles of
 * script text, runs of the built binaries, and byte builders plus a record splitter for golden
 * chunk-file comparisons. compileWith wires a ScriptReader, ReadAhead and ChunkFileOutput around
 * one Compilation and captures everything printed in a CapturingConsole. compileInto instead hands
 * each statement's records straight to a caller's sink. In both, the exit status is derived from
 * the error count alone.
 */
#include "support/test_support.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "chunkfile/format.h"
#include "output/chunk_file_output.h"
#include "read_ahead/read_ahead.h"
#include "support/capturing_console.h"

namespace fs = std::filesystem;

namespace test {

// ASSERT_TRUE can only return from this void helper, so a failed write ends the helper, and the
// caller's test goes on, marked as failed.
void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

// A missing or unreadable file reads back as an empty string, with no error.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sorting makes the list comparable whatever order the directory iterator gives.
std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Names combine a random number with a process-wide counter; create_directory returns false for a
// folder that already exists, so a clash just tries the next name.
TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  for (;;) {
    path_ = fs::temp_directory_path() /
            ("chunkc-test-" + std::to_string(random()) + "-" + std::to_string(counter++));
    std::error_code ec;
    if (fs::create_directory(path_, ec)) break;
  }
}

// The error_code overload keeps the destructor from throwing when removal fails.
TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

namespace {

// What a compile in this process printed, and the status chunkc exits with.
RunResult resultOf(const CapturingConsole& console, const Diagnostics& diagnostics) {
  RunResult result;
  result.status = diagnostics.errorCount() == 0 ? 0 : 1;
  result.out = console.stdoutText;
  result.err = console.stderrText;
  result.merged = console.merged;
  return result;
}

RunResult compileWith(CompilerState& state, std::string_view script,
                      const CompileOptions& options) {
  platform::SystemDisk systemDisk;
  // A null options.disk selects the system disk, which lives on this frame so it outlives the
  // compile.
  platform::Disk& disk = *(options.disk != nullptr ? options.disk : &systemDisk);
  CapturingConsole console;
  Diagnostics diagnostics(console, options.scriptName);
  RunFiles files;
  files.setScript(options.scriptName, {});
  ScriptReader reader = ScriptReader::fromText(script);
  ChunkFileOutput output(disk, console, diagnostics, files,
                         {options.sourceDir, {}, options.keepOnError});
  {
    // ReadAhead and Compilation live in this inner block so they are destroyed before
    // output.finish() runs; the default jobs of 1 gives ReadAhead a count of 0.
    ReadAhead readAhead(reader, options.jobs - 1, disk, output, options.sourceDir);
    Compilation compilation(state, reader, readAhead, diagnostics);
    compileScript(compilation);
  }
  // Runs only after the compile's objects are gone, so the console then holds everything printed.
  output.finish();
  return resultOf(console, diagnostics);
}

}  // namespace

RunResult compileText(std::string_view script, const CompileOptions& options) {
  // A fresh CompilerState for each call, so nothing carries over between calls, unlike
  // ScratchTest::compile.
  CompilerState state;
  return compileWith(state, script, options);
}

void RecordingSink::startChunkFile(std::string_view name, std::size_t /*at*/) {
  events.push_back("chunk " + std::string(name));
}

bool RecordingSink::endRecord(const EndedRecord& record) {
  // The lookup in unopenable uses the logged path, so listing "-" there also holds back records
  // that have no file statement.
  const std::string path = record.hasSource ? record.path : "-";
  events.push_back("record " + std::string(chunkfile::kindName(record.kind)) + " " + record.id +
                   " " + path);
  return std::find(unopenable.begin(), unopenable.end(), path) == unopenable.end();
}

void RecordingSink::closeChunkFile(std::size_t /*at*/) {
  events.emplace_back("close");
}

// Has no ReadAhead or ChunkFileOutput: the Compilation hands records straight to sink, and
// diagnostics always name the script test.chs.
RunResult compileInto(RecordSink& sink, std::string_view script) {
  CapturingConsole console;
  Diagnostics diagnostics(console, "test.chs");
  CompilerState state;
  ScriptReader reader = ScriptReader::fromText(script);
  Compilation compilation(state, reader, sink, diagnostics);
  compileScript(compilation);
  return resultOf(console, diagnostics);
}

RunResult runChunkc(const std::vector<std::string>& args, const fs::path& dir,
                    const std::function<void()>& inChild) {
  return runProgram(CHUNKC_BINARY, args, dir, inChild);
}

RunResult runChunkdump(const std::vector<std::string>& args, const fs::path& dir) {
  return runProgram(CHUNKDUMP_BINARY, args, dir);
}

RunResult ScratchTest::compile(std::string_view script) {
  return compileWith(state_, script, options_);
}

// The scratch folder becomes the current directory, so relative paths in scripts land there;
// TearDown restores the previous directory before removing the folder, because some systems cannot
// remove a folder that is in use as the current directory.
void ScratchTest::SetUp() {
  dir_ = std::make_unique<TempDir>();
  previous_ = fs::current_path();
  fs::current_path(dir_->path());
}

void ScratchTest::TearDown() {
  fs::current_path(previous_);
  dir_.reset();
}

// Encodes through chunkfile's own store functions, so expected bytes follow the format's own
// encoding.
std::string u32le(std::uint32_t v) {
  unsigned char b[4];
  chunkfile::storeU32(b, v);
  return {reinterpret_cast<const char*>(b), 4};
}

std::string f32le(float v) {
  unsigned char b[4];
  chunkfile::storeF32(b, v);
  return {reinterpret_cast<const char*>(b), 4};
}

std::string f64le(double v) {
  unsigned char b[8];
  chunkfile::storeF64(b, v);
  return {reinterpret_cast<const char*>(b), 8};
}

// Longer text is cut and shorter text is padded with NULs: field("ab", 4) gives "ab\0\0", and
// field("abcdef", 4) gives "abcd".
std::string field(std::string_view text, std::size_t size) {
  std::string f(text.substr(0, size));
  f.resize(size, '\0');
  return f;
}

// The id field, the path field, the kind, then the length, in that order.
std::string recordHead(std::string_view id, std::string_view path, std::uint32_t kind,
                       std::uint32_t length) {
  return field(id, chunkfile::kIdFieldSize) + field(path, chunkfile::kPathFieldSize) + u32le(kind) +
         u32le(length);
}

}  // namespace test

namespace test {

chunkfile::Bytes bytesOf(const std::string& bytes) {
  return {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
}

// Copies each record out of the reader's views into owned strings; when the reader fails, the
// records read before the failure are still returned, along with a test failure.
std::vector<RawRecord> splitRecords(const std::string& bytes) {
  std::vector<RawRecord> records;
  chunkfile::RecordReader reader(bytesOf(bytes));
  for (chunkfile::Record r; reader.next(r);) {
    RawRecord raw;
    raw.id = r.idField;
    raw.path = r.pathField;
    raw.kind = static_cast<std::uint32_t>(r.kind);
    raw.length = r.length;
    raw.properties.assign(r.properties.begin(), r.properties.end());
    raw.payload.assign(r.payload.begin(), r.payload.end());
    records.push_back(std::move(raw));
  }
  if (reader.failed()) ADD_FAILURE() << reader.error().message();
  return records;
}

}  // namespace test
