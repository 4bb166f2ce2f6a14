// chunkc --scan: a script that packs every file under a folder into one
// chunk file, one record a file, sorted by path, each record's kind told
// from the file's bytes and its id made from its path.
#pragma once

#include <optional>
#include <string>

#include "compiler/diagnostics.h"
#include "platform/disk.h"

struct ScanRequest {
  std::string folder;     // as given: relative paths in the script start with it
  std::string chunkFile;  // the chunk file the script creates; empty for FOLDER.chk
  // The file the script will be written to, which the scan leaves out of
  // it; empty for standard output.
  std::string scriptFile;
};

// The script. Each file whose name a script cannot hold (see scriptToken),
// whose id is longer than an id field holds or whose path is longer than a
// token is left out with a warning, and so is anything that is no regular
// file. The chunk file itself, its index and the script's own file are
// left out when they lie in the folder. None when the scan reported an
// error: the folder or the chunk file cannot be written in a script, a
// folder or a file cannot be read.
std::optional<std::string> scanScript(platform::Disk& disk, const ScanRequest& request,
                                      Diagnostics& diagnostics);
