/*
 * Warns when a chunk statement would create a file this run already created as a chunk file or
 * packed as a source. A file found as both gets only the chunk-file warning.
 */
#include "output/run_file_warning.h"

#include "compiler/quote.h"

void warnIfRunFile(Diagnostics& diagnostics, const RunFiles& files, std::string_view name,
                   const std::string& path, const platform::FileIdentity& identity,
                   std::size_t at) {
  // Nothing is looked up when warnings are not printed.
  if (!diagnostics.printsWarnings()) return;
  if (files.findChunkFile(path, identity) != nullptr) {
    diagnostics.warningAt(at, [&] {
      return "chunk file " + quote(name) +
             " was already created by this run: creating it again empties it";
    });
  } else if (files.findPackedSource(path, identity) != nullptr) {
    diagnostics.warningAt(at, [&] {
      return quote(name) +
             " is a source that this run packed: creating a chunk file there empties it";
    });
  }
}
