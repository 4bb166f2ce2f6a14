// Shared fixtures: scratch folders, file helpers, in-process compiles and
// runs of the chunkc binary.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "chunkfile/record_reader.h"
#include "compiler/compiler.h"
#include "platform/disk.h"

namespace test {

// Whether the tests are built with AddressSanitizer (GCC says so by a
// macro, Clang by __has_feature).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

void writeFile(const std::filesystem::path& path, std::string_view bytes);
std::string readFile(const std::filesystem::path& path);
// The names in a folder, sorted: temporary files left behind show here.
std::vector<std::string> namesIn(const std::filesystem::path& dir);

// A fresh empty folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct RunResult {
  int status = -1;
  std::string out;     // standard output
  std::string err;     // standard error
  std::string merged;  // both, in order (in-process runs only)
};

// How an in-process compile runs: on which disk (the system's when null),
// with how many threads reading sources, whether a chunk file with errors
// keeps its target's bytes (as --watch does), under which script name and
// with which source folder.
struct CompileOptions {
  platform::Disk* disk = nullptr;
  unsigned jobs = 1;
  bool keepOnError = false;
  std::string scriptName = "test.chs";
  std::string sourceDir;  // as --sourcedir gives it
};

// Compiles a script given as text in this process, into chunk files,
// starting from the language's first state.
RunResult compileText(std::string_view script, const CompileOptions& options = {});

// A RecordSink that notes what the statements hand it, one line an event:
// "chunk NAME", "record KIND ID PATH" (PATH "-" without a `file` statement),
// "close". Records whose path is in `unopenable` stay pending, as a source
// that cannot be opened does.
class RecordingSink final : public RecordSink {
 public:
  void startChunkFile(std::string_view name, std::size_t at) override;
  bool endRecord(const EndedRecord& record) override;
  void closeChunkFile(std::size_t at) override;

  std::vector<std::string> events;
  std::vector<std::string> unopenable;
};

// Compiles a script given as text into `sink`, from the language's first
// state. Returns its diagnostics.
RunResult compileInto(RecordSink& sink, std::string_view script);

// Runs the program `binary` with `args` in `dir`, without a shell. On
// Windows its command line is the quoted program path and the arguments
// joined by single spaces, as they are. `inChild` runs in the child before
// the program starts (to set limits, say); POSIX only.
RunResult runProgram(const std::string& binary, const std::vector<std::string>& args,
                     const std::filesystem::path& dir, const std::function<void()>& inChild = {});

// Runs the chunkc binary with `args` in `dir`.
RunResult runChunkc(const std::vector<std::string>& args, const std::filesystem::path& dir,
                    const std::function<void()>& inChild = {});

// Runs the chunkdump binary with `args` in `dir`.
RunResult runChunkdump(const std::vector<std::string>& args, const std::filesystem::path& dir);

// A test that runs in its own scratch folder, the current directory while
// the test runs.
class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Compiles `script` in-process. The language's state carries over from
  // one call to the next, as from statement to statement in one script.
  RunResult compile(std::string_view script);
  // How compile() runs.
  CompileOptions options_;
  void write(const std::string& name, std::string_view bytes) {
    writeFile(dir_->path() / name, bytes);
  }
  std::string read(const std::string& name) { return readFile(dir_->path() / name); }
  const std::filesystem::path& dir() const { return dir_->path(); }

 private:
  CompilerState state_;
  std::unique_ptr<TempDir> dir_;
  std::filesystem::path previous_;
};

// Chunk file bytes, built field by field for golden comparisons.
std::string u32le(std::uint32_t v);
std::string f32le(float v);
std::string f64le(double v);
// A text in a zero-filled field of `size` bytes.
std::string field(std::string_view text, std::size_t size);
// A record head with clean (zero-filled) id and path fields.
std::string recordHead(std::string_view id, std::string_view path, std::uint32_t kind,
                       std::uint32_t length);

}  // namespace test

namespace test {

// A record cut out of chunk file bytes, for golden comparisons.
struct RawRecord {
  std::string id;    // all 128 bytes of the field
  std::string path;  // all 128 bytes of the field
  std::uint32_t kind = 0;
  std::uint32_t length = 0;
  std::string properties;
  std::string payload;
};

// The bytes of a string, as the reader library takes them.
chunkfile::Bytes bytesOf(const std::string& bytes);

// Splits chunk file bytes into records with the reader library; fails the
// test on a malformed file.
std::vector<RawRecord> splitRecords(const std::string& bytes);

}  // namespace test
