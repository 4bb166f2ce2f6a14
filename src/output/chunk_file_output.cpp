/*
 * Carries each record of a compile into chunk files. startChunkFile closes any open file and
 * creates the next through ChunkFileWriter. endRecord opens the record's source under sourceDir
 * and appends it to the open file, and closeChunkFile hands the file to the writer to commit or
 * defer. Created chunk files, sources and indexes are registered with RunFiles, and with
 * listRecords packed_ gathers what each file received. finish runs after the script to settle
 * deferred files and write the indexes.
 */
#include "output/chunk_file_output.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "compiler/quote.h"
#include "output/index_beside.h"
#include "output/run_file_warning.h"
#include "script/script_reader.h"

namespace {

// Builds the "saved" line: a 1024-byte payload with an 8-byte property image gives "saved. 1024+8
// bytes", while a kind with no properties shows the payload alone.
std::string savedMessage(const char* id, chunkfile::RecordKind kind, const char* path,
                         std::uint64_t size) {
  std::string message = id;
  message.append(" : ");
  message.append(chunkfile::kindName(kind));
  message.push_back(' ');
  message.append(path);
  message.append(" saved. ");
  message.append(std::to_string(size));
  const std::size_t propertySize = chunkfile::propertySize(kind);
  if (propertySize != 0) {
    message.push_back('+');
    message.append(std::to_string(propertySize));
  }
  message.append(" bytes\n");
  return message;
}

// The largest payload a record of `kind` has room for: its 32-bit length
// counts the property image too.
std::uint64_t largestPayload(chunkfile::RecordKind kind) {
  // A kind with an 8-byte property image takes at most 4294967295 - 8 = 4294967287 payload bytes.
  return std::numeric_limits<std::uint32_t>::max() - chunkfile::propertySize(kind);
}

}  // namespace

void ChunkFileOutput::startChunkFile(std::string_view name, std::size_t at) {
  const std::string path = platform::pathUnder(settings_.outDir, std::string(name).c_str());
  warnIfRunFile(diagnostics_, files_, name, path, disk_.identify(path), at);
  closeChunkFile(at);
  // closeChunkFile may have noted this place as a '}' close, but a `chunk` statement's close is
  // never named to a later record.
  closedAt_ = ScriptReader::kNoOffset;  // closed by a `chunk` statement, not a '}'
  std::string error;
  const ChunkFileWriter::Start start = writer_.create(name, path, files_.script().identity, error);
  if (!settings_.quiet) console_.out("creating chunk file " + std::string(name) + " - \n");
  switch (start) {
    case ChunkFileWriter::Start::Created:
      files_.addChunkFile(path, writer_.busy().written);
      if (settings_.listRecords) {
        // Creating the same path again drops its earlier entry, so packed() keeps only the last
        // creation's records, at the end in creation order.
        std::erase_if(packed_, [&](const PackedChunkFile& file) { return file.path == path; });
        packed_.push_back({std::string(name), path, {}});
      }
      if (settings_.writeIndex) files_.addOtherOutput(indexPathBeside(path));
      if (!writer_.noTemporary().empty()) {
        diagnostics_.warningAt(at, "chunk file " + quote(name) +
                                       " is written in place, as no temporary file can be made "
                                       "beside it (" +
                                       writer_.noTemporary() +
                                       "): a run stopped while it writes leaves it part written");
      }
      break;
    case ChunkFileWriter::Start::FailedWhenOpened:
      // The file was opened and then discarded, yet its path is registered all the same, unlike a
      // Failed start.
      files_.addChunkFile(path);
      diagnostics_.errorAt(at, error);
      break;
    case ChunkFileWriter::Start::Failed: diagnostics_.errorAt(at, error); break;
  }
}

// Said first in the error of a '}' that tried a pending record again: it
// was most likely meant to close the chunk file, which it did not.
std::string ChunkFileOutput::retried(const EndedRecord& record) const {
  if (!record.retried) return {};
  std::string text = "this '}' retried record " + quote(record.id);
  if (writer_.isOpen()) text += " and so did not close chunk file " + quote(writer_.name());
  return text + ": ";
}

// A record whose source cannot be opened, or is too large for a record,
// stays pending. A path that was cut is never opened: it names another file
// than the script meant.
bool ChunkFileOutput::endRecord(const EndedRecord& record) {
  const char* id = record.id;
  const char* path = record.path;
  std::string error;
  std::optional<platform::OpenedFile> source;
  std::size_t sourceIndex = 0;
  if (record.pathWasCut) {
    error = "path longer than " + std::to_string(ScriptReader::kMaxTokenSize) + " bytes";
  } else if (record.hasSource) {
    const std::string sourcePath = platform::pathUnder(settings_.sourceDir, path);
    source = disk_.openSource(sourcePath, writer_.inFlight(), error);
    sourceIndex = source ? files_.addSource(sourcePath, source->identity, source->size)
                         : files_.addSource(sourcePath);
  }
  // A cut path and a record with no 'file' statement both arrive here with no source; returning
  // false keeps the record pending so that a later '}' retries it.
  if (!source) {
    console_.out(std::string("(ID:") + id + ")" + path + " : unable to open file\n");
    diagnostics_.errorAt(record.at, [&] {
      return retried(record) + (record.hasSource ? "cannot open source " + quote(path) + ": " +
                                                       error + hints_.about(path)
                                                 : "record " + quote(id) +
                                                       " has no source: no 'file' statement came "
                                                       "before it");
    });
    return false;
  }
  const std::uint64_t size = source->size;
  if (size > largestPayload(record.kind)) {
    diagnostics_.errorAt(record.at, retried(record) + "source " + quote(path) +
                                        " is too large for a record: " + std::to_string(size) +
                                        " bytes, at most " +
                                        std::to_string(largestPayload(record.kind)) + " fit");
    return false;
  }
  if (!writer_.isOpen()) {
    std::string text =
        std::string("record ") + quote(id) + " (" + path + ") not written: no chunk file is open";
    if (closedAt_ != ScriptReader::kNoOffset) {
      text +=
          " (the '}' at " + diagnostics_.placeOf(closedAt_) + " closed " + quote(closedName_) + ")";
      closedAt_ = ScriptReader::kNoOffset;
    }
    diagnostics_.errorAt(record.at, text);
    // Returns true although nothing is written: the record is consumed, not left pending, and the
    // closing '}' is named only once before it is cleared.
    return true;
  }
  const RecordHead head = makeRecordHead(id, path, record.kind, size, record.properties);
  if (writer_.append(head, source->file, size, path, error) != ChunkFileWriter::Append::Done) {
    diagnostics_.errorAt(record.at, error);
    // A failed append also consumes the record, since the writer has already dropped the record or
    // the whole chunk file and said which in error.
    return true;
  }
  if (!settings_.quiet) console_.out(savedMessage(id, record.kind, path, size));
  ++recordsSaved_;
  // The writer is open only after a Created start, which with listRecords pushed this file's entry
  // last, so back() is that file.
  if (settings_.listRecords) packed_.back().records.push_back({id, record.kind, record.at});
  files_.markPacked(sourceIndex);
  return true;
}

void ChunkFileOutput::closeChunkFile(std::size_t at) {
  // With no place (kNoOffset) or nothing open, the last noted '}' stays as it was.
  if (writer_.isOpen() && at != ScriptReader::kNoOffset) {
    closedAt_ = at;
    closedName_ = writer_.name();
  }
  std::string error;
  if (!writer_.close(error)) diagnostics_.errorAt(at, error);
}

void ChunkFileOutput::finish() {
  if (settings_.keepOnError) {
    // With keepOnError, close only deferred the files, so here they are all committed, or all
    // discarded after any error.
    const bool commit = diagnostics_.errorCount() == 0;
    if (!commit && !files_.chunkFiles().empty()) {
      diagnostics_.note("no chunk file is replaced, as the run reported errors (the first: " +
                        diagnostics_.firstError() + "): each keeps its last good bytes");
    }
    for (const std::string& error : writer_.finish(commit)) diagnostics_.error(error);
  }
  if (!settings_.writeIndex) return;
  // replaced() names each file moved over its target, whether at close or in finish above, once
  // only; files written in place are not in it.
  for (const std::string& chunkFile : writer_.replaced()) {
    std::string error;
    if (!writeIndexBeside(disk_, chunkFile, error)) {
      diagnostics_.error("cannot write the index " + quote(indexPathBeside(chunkFile)) + ": " +
                         error);
    }
  }
}
