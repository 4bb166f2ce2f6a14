#include "chunkc/run.h"

#include <optional>
#include <string>

#include "compiler/compiler.h"
#include "compiler/quote.h"
#include "depfile/depfile.h"
#include "depfile/make_names.h"
#include "header/header_text.h"
#include "output/chunk_file_output.h"
#include "output/listing_output.h"
#include "read_ahead/read_ahead.h"

namespace {

// One path a line on standard output; a path with a line break cannot be
// told from two and is an error instead.
template <typename Files>
void printPaths(const Files& files, Console& console, Diagnostics& diagnostics) {
  for (const RunFile& file : files) {
    if (file.path.find_first_of("\r\n") != std::string::npos) {
      diagnostics.error("cannot list " + quote(file.path) + ": it holds a line break");
      continue;
    }
    console.out(file.path + "\n");
  }
}

// Written after a run with errors too: a missing source stays named, so
// the build runs chunkc again once it exists.
void writeDepfileOf(platform::Disk& disk, const std::string& depfilePath, const RunFiles& files,
                    Diagnostics& diagnostics) {
  std::string error;
  const std::optional<std::vector<std::string>> leftOut =
      writeDepfile(disk, depfilePath, files, error);
  if (!leftOut) {
    diagnostics.error("cannot write depfile " + quote(depfilePath) + ": " + error);
    return;
  }
  for (const std::string& path : *leftOut) {
    diagnostics.warning(
        quote(path) +
        " is left out of the depfile, which was written without it: " + whyLeftOut(path));
  }
}

// Written only after a run that reported no error, and only when its text
// changed: a repack that keeps the ids recompiles nothing that includes it.
void writeHeaderOf(platform::Disk& disk, const std::string& path,
                   const std::vector<PackedChunkFile>& packed, const RunFiles& files,
                   Diagnostics& diagnostics) {
  if (const RunFile* taken = files.find(path, disk.identify(path))) {
    diagnostics.error("cannot write the header " + quote(path) + ": it is " + quote(taken->path) +
                      ", which the run reads or writes");
    return;
  }
  const std::string text = headerText(packed, diagnostics);
  if (diagnostics.errorCount() != 0) {
    diagnostics.note("the header " + quote(path) +
                     " is left as it was, as the run reported errors");
    return;
  }
  bool written = false;
  std::string error;
  if (!platform::replaceWithTextIfChanged(disk, path, text, written, error))
    diagnostics.error("cannot write the header " + quote(path) + ": " + error);
}

// Compiles the script, its records going to `output`.
void compile(ScriptReader& reader, RecordSink& output, Diagnostics& diagnostics) {
  CompilerState state;
  Compilation compilation(state, reader, output, diagnostics);
  compileScript(compilation);
}

}  // namespace

RunOutcome runOnce(const RunOptions& options, platform::Disk& disk, Console& console,
                   Diagnostics& diagnostics) {
  RunOutcome outcome;
  RunFiles& files = outcome.files;
  files.setScript(options.scriptPath, disk.identify(options.scriptPath));
  std::string error;
  std::optional<platform::FileBytes> text = disk.readScript(options.scriptPath, error);
  if (!text) {
    diagnostics.error("cannot read script " + quote(options.scriptPath) + ": " + error);
  } else if (options.listing != RunOptions::Listing::None) {
    ScriptReader reader(std::move(text->bytes), text->size);
    ListingOutput listing(diagnostics, files, options.sourceDir, options.outDir,
                          options.writeIndex);
    compile(reader, listing, diagnostics);
  } else {
    ScriptReader reader(std::move(text->bytes), text->size);
    const bool header = !options.headerPath.empty();
    ChunkFileOutput output(disk, console, diagnostics, files,
                           {options.sourceDir, options.outDir, options.keepOnError,
                            options.writeIndex, options.quiet, header});
    {
      ReadAhead readAhead(reader, options.jobs - 1, disk, output, options.sourceDir);
      compile(reader, readAhead, diagnostics);
    }
    output.finish();
    outcome.recordsSaved = output.recordsSaved();
    if (header) writeHeaderOf(disk, options.headerPath, output.packed(), files, diagnostics);
  }
  // Named among the outputs whether or not this run wrote it.
  if (!options.headerPath.empty()) files.addOtherOutput(options.headerPath);
  switch (options.listing) {
    case RunOptions::Listing::Inputs: printPaths(files.sources(), console, diagnostics); break;
    case RunOptions::Listing::Outputs:
      printPaths(files.chunkFiles(), console, diagnostics);
      printPaths(files.otherOutputs(), console, diagnostics);
      break;
    case RunOptions::Listing::None:
      if (!options.depfilePath.empty())
        writeDepfileOf(disk, options.depfilePath, files, diagnostics);
      break;
  }
  return outcome;
}
