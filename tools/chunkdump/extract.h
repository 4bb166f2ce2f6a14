// Unpacking a chunk file: each payload into a file of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "chunkfile/record_reader.h"
#include "console/console.h"
#include "platform/disk.h"

// The file name for a record's payload: its index (four digits at least),
// its id and the extension of its source path, as in "0002-jump.wav". Ids and
// paths come from an untrusted file, so every byte but ASCII letters, digits,
// '-', '_' and '.' becomes '_', and the name always starts with the index:
// it is one plain name inside the folder, never "..", a path or a hidden file.
std::string extractName(std::size_t index, std::string_view id, std::string_view path);

struct ExtractSettings {
  std::string dir;       // created if needed
  bool replace = false;  // replace files that exist, rather than report them
  bool tree = false;     // the folders of the record paths, not extractName
};

// Writes every payload into a file of its own in `settings.dir`: named by
// extractName, or with --tree where its path says (see tree_path.h), with
// the folders it needs. A file that exists is reported and left alone,
// unless `settings.replace`. Returns the exit status.
int extractRecords(platform::Disk& disk, Console& console, std::string_view name,
                   chunkfile::Bytes file, const ExtractSettings& settings);
