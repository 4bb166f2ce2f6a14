// Fuzzes a whole compile, run in this process on the fuzzer's bytes as the
// script, in a scratch folder that holds a few fixed source files. Chunk files
// are limited to kFileSizeLimit bytes, so writes also fail halfway through
// records. After each run:
//  - every chunk file the script named is well-formed (the reader library
//    walks it to its end without an error), each payload equal to the
//    source file that its path names (unless that file was itself written as
//    a chunk file by the run);
//  - every record that a '}' ended was either saved (its "saved" line) or
//    reported as an error at that '}';
//  - every diagnostic is well-formed and counted: an error at the token
//    being handled, a warning at that token or one before it;
//  - a script that starts with a UTF-16 byte order mark draws its one error
//    and does nothing else.
// Which '}' ends a record is worked out here from the tokens, independently
// of the compiler: a record statement makes a record pending, `chunk` clears
// it, and a '}' ends it; only a source that cannot be opened (the "unable to
// open file" line at that '}') leaves it pending.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "chunkfile/format.h"
#include "chunkfile/record_reader.h"
#include "compiler/compiler.h"
#include "compiler/diagnostics.h"
#include "console/console.h"
#include "output/chunk_file_output.h"
#include "platform/disk.h"
#include "platform/process.h"
#include "script/script_reader.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kScriptName = "fuzz.chs";
constexpr rlim_t kFileSizeLimit = rlim_t{96} * 1024;

struct SourceFile {
  const char* path;  // as the script names it, with backslashes
  std::string bytes;
};

// Bytes of every value, differing between files of different sizes.
std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + size) & 0xff);
  return bytes;
}

// The source files: tiny, empty, exactly 1000 bytes, in a subfolder, and one
// large enough that two of it overflow the file-size limit.
const std::vector<SourceFile>& sourceFiles() {
  static const std::vector<SourceFile> files = {
      {"a.bin", "abc"},
      {"empty.dat", ""},
      {"k.bin", pattern(1000)},
      {"pic.bmp", pattern(822)},
      {"dir\\x.wav", pattern(500)},
      {"big.dat", pattern(std::size_t{60} * 1024)},
  };
  return files;
}

fs::path nativePath(std::string_view scriptPath) {
  std::string path(scriptPath);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The scratch folder, made once; the fuzzer's own current directory is kept
// for its corpus and crash files and restored after every run.
struct Setup {
  fs::path scratch;
  int scratchFd = -1;
  int homeFd = -1;
  rlimit unlimited{};  // the file-size limit outside the compiles
};

Setup& setup() {
  static Setup f;
  return f;
}

// The file-size limit holds only while a compile runs: libFuzzer's own log
// may be a file, and must not hit it.
void limitFileSize(bool on) {
  rlimit limit = setup().unlimited;
  if (on && limit.rlim_cur > kFileSizeLimit) limit.rlim_cur = kFileSizeLimit;
  (void)setrlimit(RLIMIT_FSIZE, &limit);
}

[[noreturn]] void fail(const std::string& what) {
  limitFileSize(false);
  if (fchdir(setup().homeFd) != 0) std::perror("fchdir");
  (void)std::fprintf(stderr, "compile fuzzer: %s\n", what.c_str());
  std::abort();
}

// Removes what the last run added to `folder`, keeping the source files.
void removeAllBut(const fs::path& folder, const std::set<fs::path>& keep) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (!keep.contains(entry.path().lexically_normal())) fs::remove_all(entry.path(), ec);
  }
}

// Puts the scratch folder back as it was before the last run: its chunk
// files go, and a source file it overwrote is written afresh. Unchanged
// source files (same size and time of last write) are left as they are,
// which keeps a run cheap.
void resetScratch() {
  static std::vector<fs::file_time_type> writtenAt(sourceFiles().size());
  std::set<fs::path> keep = {"dir"};
  for (const SourceFile& source : sourceFiles()) keep.insert(nativePath(source.path));
  removeAllBut(".", keep);
  std::error_code made;
  fs::create_directory("dir", made);
  removeAllBut("dir", keep);
  for (std::size_t i = 0; i < sourceFiles().size(); ++i) {
    const SourceFile& source = sourceFiles()[i];
    const fs::path path = nativePath(source.path);
    std::error_code ec;
    if (fs::is_regular_file(path, ec) && fs::file_size(path, ec) == source.bytes.size() &&
        fs::last_write_time(path, ec) == writtenAt[i] && !ec) {
      continue;
    }
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(source.bytes.data(), static_cast<std::streamsize>(source.bytes.size()));
      if (!out.good()) fail(std::string("cannot write source file ") + source.path);
    }
    writtenAt[i] = fs::last_write_time(path, ec);
  }
}

// A script could name any file on the machine; only paths inside the scratch
// folder are run: no token may start with a backslash or hold "..".
bool staysInScratch(std::string_view script) {
  ScriptReader reader = ScriptReader::fromText(script);
  while (reader.nextToken() != nullptr) {
    const std::string_view token = reader.token();
    if (token.find("..") != std::string_view::npos) return false;
    if (!token.empty() && token[0] == '\\') return false;
  }
  return true;
}

// Console lines, each tagged with the position of the token being handled
// when it was printed.
struct Line {
  bool standardOutput;
  SourcePosition at;
  std::string text;
};

class TaggingConsole final : public Console {
 public:
  explicit TaggingConsole(const ScriptReader& reader) : reader_(reader) {}
  void out(std::string_view text) override {
    lines.push_back({true, reader_.tokenPosition(), std::string(text)});
  }
  void err(std::string_view text) override {
    lines.push_back({false, reader_.tokenPosition(), std::string(text)});
  }

  std::vector<Line> lines;

 private:
  const ScriptReader& reader_;
};

bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool isSavedLine(const Line& line) {
  return line.standardOutput && line.text.find(" saved. ") != std::string::npos &&
         endsWith(line.text, " bytes\n");
}

// "SCRIPT:LINE:COLUMN: warning: TEXT"; errors never start so.
bool isWarningLine(const Line& line) {
  if (line.standardOutput || line.text.rfind(std::string(kScriptName) + ":", 0) != 0) return false;
  const std::size_t severity = line.text.find(": ", std::strlen(kScriptName) + 1);
  return severity != std::string::npos && line.text.compare(severity, 11, ": warning: ") == 0;
}

bool isUnableToOpenLine(const Line& line) {
  return line.standardOutput && line.text.rfind("(ID:", 0) == 0 &&
         endsWith(line.text, " : unable to open file\n");
}

bool equalsIgnoringAsciiCase(std::string_view token, std::string_view lowerCase) {
  if (token.size() != lowerCase.size()) return false;
  for (std::size_t i = 0; i < token.size(); ++i) {
    char c = token[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lowerCase[i]) return false;
  }
  return true;
}

bool isOneOf(std::string_view token, std::initializer_list<std::string_view> words) {
  return std::ranges::any_of(
      words, [&](std::string_view word) { return equalsIgnoringAsciiCase(token, word); });
}

// What the console said while one token was handled.
struct Outcome {
  int savedLines = 0;
  bool unableToOpen = false;
  bool errorReported = false;
};

using PositionKey = std::pair<std::size_t, std::size_t>;

std::map<PositionKey, Outcome> outcomesByPosition(const std::vector<Line>& lines) {
  std::map<PositionKey, Outcome> outcomes;
  for (const Line& line : lines) {
    Outcome& o = outcomes[{line.at.line, line.at.column}];
    o.savedLines += isSavedLine(line) ? 1 : 0;
    o.unableToOpen = o.unableToOpen || isUnableToOpenLine(line);
    o.errorReported = o.errorReported || (!line.standardOutput && !isWarningLine(line));
  }
  return outcomes;
}

// Walks the script's statements as the compiler should and checks the
// outcome of every '}' that ends a record. Returns the chunk file names.
std::vector<std::string> checkRecordOutcomes(std::string_view script,
                                             const std::vector<Line>& lines) {
  std::map<PositionKey, Outcome> outcomes = outcomesByPosition(lines);
  int savedLinesLeft = 0;
  for (const auto& [at, outcome] : outcomes) savedLinesLeft += outcome.savedLines;

  std::vector<std::string> chunkNames;
  ScriptReader reader = ScriptReader::fromText(script);
  bool pending = false;
  while (reader.nextToken() != nullptr) {
    const std::string token(reader.token());
    const SourcePosition at = reader.tokenPosition();
    std::string argument;
    if (isOneOf(token, {"chunk", "picture", "wave", "data", "file", "layertype", "opacity",
                        "colorkey", "mask", "volume", "balance"})) {
      if (reader.nextToken() == nullptr) break;
      argument = reader.token();
    }
    if (isOneOf(token, {"chunk"})) {
      pending = false;
      chunkNames.push_back(argument);
    } else if (isOneOf(token, {"picture", "wave", "data"})) {
      pending = true;
    } else if (token == "}" && pending) {
      const Outcome& o = outcomes[{at.line, at.column}];
      const std::string where = std::to_string(at.line) + ":" + std::to_string(at.column);
      if (o.savedLines == 0 && !o.errorReported) {
        fail("the record ended at " + where + " was neither saved nor reported as an error");
      }
      if (o.savedLines > 1) fail("the record ended at " + where + " was saved twice");
      savedLinesLeft -= o.savedLines;
      pending = o.unableToOpen;
    }
  }
  if (savedLinesLeft != 0) fail("a saved line where no record ended");
  return chunkNames;
}

std::string positionPrefix(SourcePosition at, const char* severity) {
  return std::string(kScriptName) + ":" + std::to_string(at.line) + ":" +
         std::to_string(at.column) + ": " + severity + ": ";
}

// Parses the position at the start of a warning line.
bool warningPosition(const std::string& text, SourcePosition& at) {
  const char* p = text.c_str() + std::strlen(kScriptName) + 1;
  const char* end = text.c_str() + text.size();
  auto [afterLine, lineError] = std::from_chars(p, end, at.line);
  if (lineError != std::errc() || afterLine == end || *afterLine != ':') return false;
  auto [afterColumn, columnError] = std::from_chars(afterLine + 1, end, at.column);
  return columnError == std::errc() && afterColumn != end && *afterColumn == ':' && at.line != 0 &&
         at.column != 0;
}

// Every error line is "SCRIPT:LINE:COLUMN: error: TEXT" at the token being
// handled, or "chunkc: error: TEXT" past the last token; every warning line
// "SCRIPT:LINE:COLUMN: warning: TEXT" at the token being handled or before
// it. Each is counted.
void checkDiagnostics(const std::vector<Line>& lines, const Diagnostics& diagnostics) {
  std::size_t errorLines = 0;
  std::size_t warningLines = 0;
  for (const Line& line : lines) {
    if (line.standardOutput) continue;
    std::string prefix;
    if (isWarningLine(line)) {
      ++warningLines;
      SourcePosition at;
      if (!warningPosition(line.text, at)) fail("malformed warning: " + line.text);
      const bool after =
          line.at.line != 0 &&
          (at.line > line.at.line || (at.line == line.at.line && at.column > line.at.column));
      if (after) fail("a warning about a token not read yet: " + line.text);
      prefix = positionPrefix(at, "warning");
    } else {
      ++errorLines;
      prefix =
          line.at.line == 0 ? std::string("chunkc: error: ") : positionPrefix(line.at, "error");
    }
    if (line.text.rfind(prefix, 0) != 0 || line.text.size() == prefix.size() ||
        !endsWith(line.text, "\n") || line.text.find('\n') != line.text.size() - 1) {
      fail("malformed diagnostic: " + line.text);
    }
  }
  if (diagnostics.errorCount() < errorLines) fail("an error was printed but not counted");
  if (diagnostics.warningCount() != warningLines) fail("warnings printed and counted differ");
}

fs::path canonicalPath(const fs::path& path) {
  std::error_code ec;
  fs::path result = fs::weakly_canonical(path, ec);
  return ec ? path : result;
}

// The payload must equal the source file its path names, unless the run
// wrote that file as a chunk file (then it may have changed since). Only
// chunk files can have paths too long for the field here.
void checkPayload(const chunkfile::Record& record, const std::string& name,
                  const std::set<fs::path>& writtenAsChunkFiles) {
  if (record.id.size() == chunkfile::kIdFieldSize) fail(name + ": an id without NUL");
  if (record.path.size() == chunkfile::kPathFieldSize) return;
  const fs::path source = canonicalPath(nativePath(record.path));
  if (writtenAsChunkFiles.contains(source)) return;
  std::string what = name;
  what += ": record ";
  what += record.id;
  for (const SourceFile& file : sourceFiles()) {
    if (canonicalPath(nativePath(file.path)) != source) continue;
    const std::string_view payload(reinterpret_cast<const char*>(record.payload.data()),
                                   record.payload.size());
    if (payload != file.bytes) fail(what + ": payload differs from its source");
    return;
  }
  fail(what + ": packs a file that is no source file");
}

// Where the scratch folder goes: TMPDIR when it is set, else a memory file
// system when there is one, as every run writes files.
fs::path scratchParent() {
  std::error_code ec;
  if (std::getenv("TMPDIR") == nullptr && fs::is_directory("/dev/shm", ec)) return "/dev/shm";
  return fs::temp_directory_path();
}

// Runs happen inside the scratch folder, so crash files are written where the
// fuzzer was started only if their prefix is absolute: one is added to the
// options when none is given.
void addArtifactPrefix(int* argc, char*** argv) {
  static std::vector<std::string> texts;
  static std::vector<char*> pointers;
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp((*argv)[i], "-artifact_prefix=", 17) == 0) return;
  }
  texts.assign(*argv, *argv + *argc);
  std::error_code ec;
  texts.insert(texts.begin() + 1, "-artifact_prefix=" + fs::current_path(ec).string() + "/");
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(texts.size());
  *argv = pointers.data();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  addArtifactPrefix(argc, argv);
  Setup& f = setup();
  std::string pattern = (scratchParent() / "chunkc-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) fail("cannot make the scratch folder");
  f.scratch = pattern;
  f.scratchFd = open(f.scratch.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  f.homeFd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (f.scratchFd < 0 || f.homeFd < 0) fail("cannot open the scratch folder");
  const int registered = std::atexit([] {
    std::error_code ec;
    fs::remove_all(setup().scratch, ec);
  });
  if (registered != 0) fail("cannot register the clean-up");
  if (getrlimit(RLIMIT_FSIZE, &f.unlimited) != 0) fail("cannot read the file-size limit");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view script(reinterpret_cast<const char*>(data), size);
  if (!staysInScratch(script)) return -1;
  // libFuzzer installs its own handler for the file-size signal; a write
  // past the limit must fail with an error, as it does in chunkc.
  platform::ignoreWriteSignals();

  if (fchdir(setup().scratchFd) != 0) fail("cannot enter the scratch folder");
  resetScratch();

  CompilerState state;
  ScriptReader reader = ScriptReader::fromText(script);
  TaggingConsole console(reader);
  Diagnostics diagnostics(console, kScriptName);
  platform::SystemDisk disk;
  RunFiles files;
  files.setScript(kScriptName, {});
  ChunkFileOutput output(disk, console, diagnostics, files, {});
  Compilation compilation(state, reader, output, diagnostics);
  // A run cannot fill the disk, and writes past the limit fail with an error.
  limitFileSize(true);
  compileScript(compilation);  // closes the chunk file it leaves open
  limitFileSize(false);

  // A script with a UTF-16 byte order mark is refused whole: one error at
  // its start, and nothing else.
  if (reader.startsWithUtf16Mark()) {
    const std::string refused =
        std::string(kScriptName) + ":1:1: error: the script is UTF-16; save it as UTF-8\n";
    if (console.lines.size() != 1 || console.lines[0].text != refused)
      fail("a UTF-16 script did more than draw its one error");
    if (fchdir(setup().homeFd) != 0) fail("cannot leave the scratch folder");
    return 0;
  }
  checkDiagnostics(console.lines, diagnostics);
  const std::vector<std::string> chunkNames = checkRecordOutcomes(script, console.lines);
  std::set<fs::path> chunkFiles;
  for (const std::string& name : chunkNames) chunkFiles.insert(canonicalPath(nativePath(name)));
  for (const fs::path& file : chunkFiles) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) continue;  // its creation failed
    // Well-formed: the magic, then whole records up to the end.
    const std::string bytes = readFile(file);
    chunkfile::RecordReader records(
        {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
    for (chunkfile::Record record; records.next(record);) {
      checkPayload(record, file.string(), chunkFiles);
    }
    if (records.failed()) fail(file.string() + ": " + records.error().message());
  }

  if (fchdir(setup().homeFd) != 0) fail("cannot leave the scratch folder");
  return 0;
}
