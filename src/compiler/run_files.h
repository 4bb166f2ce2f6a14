// The files of one run: the script, each source as the run opened it (or
// tried to), each chunk file as it created it. Each is kept once, in the
// order it was first met, so its memory grows with the number of distinct
// files, not of records. The depfile, the listings, the watch and the
// warning about a chunk file that empties one of them all read this one
// record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/file.h"

struct RunFile {
  std::string path;                 // as the run opened or created it (see platform::pathUnder)
  platform::FileIdentity identity;  // where it was known: a source opened, a chunk file created
  std::uint64_t size = 0;           // a source opened: its size then
  bool packed = false;              // a source: at least one record holds its bytes
};

class RunFiles {
 public:
  void setScript(std::string path, const platform::FileIdentity& identity) {
    script_ = {std::move(path), identity};
  }
  const RunFile& script() const { return script_; }

  // A source the run opened (its identity and size known) or tried to open.
  // Returns its index among sources().
  std::size_t addSource(std::string_view path, const platform::FileIdentity& identity = {},
                        std::uint64_t size = 0);
  void markPacked(std::size_t source) { sources_.files[source].packed = true; }
  // A chunk file the run created (or, listing, would create).
  void addChunkFile(std::string_view path, const platform::FileIdentity& identity = {});

  // A file the run writes beside its chunk files (an index), or, listing,
  // would write.
  void addOtherOutput(std::string_view path) { otherOutputs_.add(path, {}, 0); }

  const std::deque<RunFile>& sources() const { return sources_.files; }
  const std::deque<RunFile>& chunkFiles() const { return chunkFiles_.files; }
  const std::deque<RunFile>& otherOutputs() const { return otherOutputs_.files; }

  // The chunk file of the run that `path` names, by name or, where both are
  // known, by identity; null for none.
  const RunFile* findChunkFile(std::string_view path, const platform::FileIdentity& identity) const;
  // Likewise among the sources that the run packed.
  const RunFile* findPackedSource(std::string_view path,
                                  const platform::FileIdentity& identity) const;
  // Likewise among all the run's files, the script first.
  const RunFile* find(std::string_view path, const platform::FileIdentity& identity) const;

 private:
  // Files of one role, found by path and by identity. The deque keeps each
  // path where it is, so the index can view it rather than copy it.
  struct Files {
    std::deque<RunFile> files;
    std::unordered_map<std::string_view, std::size_t> byPath;
    std::unordered_map<std::uint64_t, std::size_t> byIdentity;  // a hash of device and node

    std::size_t add(std::string_view path, const platform::FileIdentity& identity,
                    std::uint64_t size);
    void learn(std::size_t index, const platform::FileIdentity& identity, std::uint64_t size);
    const RunFile* find(std::string_view path, const platform::FileIdentity& identity) const;
  };

  RunFile script_;
  Files sources_;
  Files chunkFiles_;
  Files otherOutputs_;
};
