#include "output/listing_output.h"

#include "output/index_beside.h"
#include "output/run_file_warning.h"
#include "platform/file.h"

void ListingOutput::startChunkFile(std::string_view name, std::size_t at) {
  const std::string path = platform::pathUnder(outDir_, std::string(name).c_str());
  warnIfRunFile(diagnostics_, files_, name, path, {}, at);
  files_.addChunkFile(path);
  if (withIndexes_) files_.addOtherOutput(indexPathBeside(path));
}

bool ListingOutput::endRecord(const EndedRecord& record) {
  // Only where a run would open a source: not for a cut path or no path.
  if (record.hasSource && !record.pathWasCut) {
    files_.markPacked(files_.addSource(platform::pathUnder(sourceDir_, record.path)));
  }
  return true;
}
