#include "chunkdump.h"

#include <memory>
#include <optional>
#include <string>

#include "chunkfile/record_reader.h"
#include "display_text.h"
#include "extract.h"
#include "html/output.h"
#include "listing.h"
#include "options.h"
#include "report.h"

#ifndef CHUNKDUMP_VERSION
#define CHUNKDUMP_VERSION "0.0.0"
#endif

namespace {

// A chunk file as chunkdump reads it: copied into memory, not mapped. A
// mapped file that another program cuts kills its reader (SIGBUS) when it
// reaches the lost pages, and no signal handler can end the walk cleanly
// from inside C++ code; a copy cannot be taken away. A file cut while it is
// read ends early and reads as cut short.
struct ChunkFile {
  platform::FileBytes read;
  chunkfile::Bytes bytes() const {
    return {reinterpret_cast<const unsigned char*>(read.bytes.get()), read.size};
  }
};

bool openChunkFile(platform::Disk& disk, Console& console, const std::string& name,
                   ChunkFile& file) {
  std::string error;
  std::optional<platform::FileBytes> read = disk.readRegularFile(name, error);
  if (read) {
    file.read = std::move(*read);
    return true;
  }
  reportFileError(console, name, "cannot read: " + error);
  return false;
}

// One line per file: "FILE: ok, N records" on standard output, or its
// problem on standard error.
int verifyFiles(platform::Disk& disk, Console& console, const std::vector<std::string>& names) {
  int status = 0;
  for (const std::string& name : names) {
    ChunkFile file;
    if (!openChunkFile(disk, console, name, file)) {
      status = 1;
      continue;
    }
    chunkfile::RecordReader reader(file.bytes());
    for (chunkfile::Record r; reader.next(r);) {
    }
    if (reader.failed()) {
      reportFileError(console, name, reader.error().message());
      status = 1;
      continue;
    }
    console.out(terminalText(name) + ": ok, " + std::to_string(reader.count()) +
                (reader.count() == 1 ? " record\n" : " records\n"));
  }
  return status;
}

}  // namespace

int runChunkdump(int argc, const char* const* argv, platform::Disk& disk, Console& console) {
  Options options;
  std::string error;
  if (!parseOptions(argc, argv, options, error)) {
    reportError(console, error);
    console.err(usageSynopsis());
    return 2;
  }
  switch (options.mode) {
    case Options::Mode::Help: console.out(helpText()); return 0;
    case Options::Mode::Version: console.out("chunkdump " CHUNKDUMP_VERSION "\n"); return 0;
    case Options::Mode::Verify: return verifyFiles(disk, console, options.files);
    default: break;
  }
  const std::string& name = options.files.front();
  ChunkFile file;
  if (!openChunkFile(disk, console, name, file)) return 1;
  switch (options.mode) {
    case Options::Mode::Json: return listRecordsAsJson(console, name, file.bytes());
    case Options::Mode::Html:
      return writeHtml(console, name, file.bytes(), options.pagePath, options.limits);
    case Options::Mode::Extract:
      return extractRecords(disk, console, name, file.bytes(),
                            {options.extractDir, options.force, options.tree});
    default: return listRecords(console, name, file.bytes());
  }
}
