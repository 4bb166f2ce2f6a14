// ChunkFileOutput: the records of a compile, written into chunk files. It
// opens each record's source, appends the record with the chunk file
// writer, prints the lines a run is known by on standard output ("creating
// chunk file", "saved", "unable to open file") and reports what fails at the
// statement's place in the script.
#pragma once

#include <cstddef>
#include <string>

#include "compiler/diagnostics.h"
#include "compiler/record_sink.h"
#include "compiler/run_files.h"
#include "console/console.h"
#include "output/chunk_file_writer.h"
#include "output/packed_records.h"
#include "output/source_hints.h"
#include "platform/disk.h"
#include "script/script_reader.h"

class ChunkFileOutput final : public RecordSink {
 public:
  struct Settings {
    // Where relative `file` and `chunk` paths are taken from; empty for the
    // folder chunkc runs in.
    std::string sourceDir;
    std::string outDir;
    // Chunk files are moved over their targets only at the end of the
    // run, and only when it reported no error: a game keeps its last good
    // pack otherwise (--watch, --keep-on-error).
    bool keepOnError = false;
    // Each chunk file moved over its target gets an index beside it, at the
    // end of the run (--index).
    bool writeIndex = false;
    // No "creating chunk file" and "saved" lines (--quiet); the lines for
    // sources that cannot be opened stay.
    bool quiet = false;
    // Note each record written, for packed() (--header).
    bool listRecords = false;
  };

  // `files` holds the script already: no chunk file may replace it.
  ChunkFileOutput(platform::Disk& disk, Console& console, Diagnostics& diagnostics, RunFiles& files,
                  Settings settings)
      : disk_(disk),
        console_(console),
        diagnostics_(diagnostics),
        files_(files),
        settings_(std::move(settings)),
        writer_(disk, settings_.keepOnError),
        hints_(disk, settings_.sourceDir, files.script().path) {}

  void startChunkFile(std::string_view name, std::size_t at) override;
  bool endRecord(const EndedRecord& record) override;
  void closeChunkFile(std::size_t at) override;

  std::size_t recordsSaved() const { return recordsSaved_; }
  // With listRecords: the records written into each chunk file the run
  // created, in the order the files were created. A chunk file created
  // again by a later `chunk` statement has only the records of its last
  // creation.
  const std::vector<PackedChunkFile>& packed() const { return packed_; }

  // Ends the run's output, after the end of the script: keeping chunk files
  // on error, moves them over their targets, or, when the run reported
  // errors, none of them (with a note that names the first error); then
  // writes the indexes asked for.
  void finish();

 private:
  std::string retried(const EndedRecord& record) const;

  platform::Disk& disk_;
  Console& console_;
  Diagnostics& diagnostics_;
  RunFiles& files_;
  const Settings settings_;
  ChunkFileWriter writer_;
  SourceHints hints_;
  // The '}' that closed the last chunk file, and its name, for the first
  // record then written with no chunk file open (kNoOffset once said).
  std::size_t closedAt_ = ScriptReader::kNoOffset;
  std::string closedName_;
  std::size_t recordsSaved_ = 0;
  std::vector<PackedChunkFile> packed_;
};
