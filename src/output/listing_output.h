// ListingOutput: what --list-inputs and --list-outputs see of a compile.
// It opens, creates and writes nothing: every source a run would open and
// every chunk file it would create goes into the run's files, and every
// record counts as written, as if each try succeeded.
#pragma once

#include <string>

#include "compiler/diagnostics.h"
#include "compiler/record_sink.h"
#include "compiler/run_files.h"

class ListingOutput final : public RecordSink {
 public:
  // `withIndexes`: each chunk file would get an index beside it.
  ListingOutput(Diagnostics& diagnostics, RunFiles& files, std::string sourceDir,
                std::string outDir, bool withIndexes = false)
      : diagnostics_(diagnostics),
        files_(files),
        sourceDir_(std::move(sourceDir)),
        outDir_(std::move(outDir)),
        withIndexes_(withIndexes) {}

  void startChunkFile(std::string_view name, std::size_t at) override;
  bool endRecord(const EndedRecord& record) override;
  void closeChunkFile(std::size_t /*at*/) override {}

 private:
  Diagnostics& diagnostics_;
  RunFiles& files_;
  const std::string sourceDir_;
  const std::string outDir_;
  const bool withIndexes_;
};
