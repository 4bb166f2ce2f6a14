// The files under a folder that a scan packs: every regular file, in a
// stable order (by path, compared byte by byte a folder level at a time),
// leaving out hidden files and folders and editors' backup files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "compiler/diagnostics.h"
#include "platform/disk.h"

struct FoundFile {
  std::vector<std::string> parts;  // the path below the folder, a name a level
  std::string path;                // as the disk opens it: the folder as given, then the parts
  std::string leftOut;             // why it is no file to pack; "" for one
};

// Whether a scan leaves out the file or folder `name`: hidden (it starts
// with '.'), or an editor's backup or swap file ("name~", "#name#",
// "*.bak", "*.orig", "*.swp", "*.swo").
bool isSkippedName(std::string_view name);

// The files under `folder` (taken as it is). Links to files count as the
// files; links to folders are not followed, and anything that is no regular
// file (a FIFO, a device, a link that leads nowhere) is found with the
// reason it is left out, for the caller to warn in the files' order. A
// folder that cannot be read is an error, and the walk goes on without it.
std::vector<FoundFile> walkFolder(platform::Disk& disk, const std::string& folder,
                                  Diagnostics& diagnostics);
