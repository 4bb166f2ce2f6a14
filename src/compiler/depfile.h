// The dependency file that --depfile asks for: one Makefile rule that make
// and ninja read, naming the chunk files a run created as its targets and
// the script and every source it opened or tried as their prerequisites.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/dependency_log.h"

// Appends `path` escaped for a Makefile rule as make and ninja read it
// (space as "\ ", '#' as "\#", '$' as "$$"). Returns false, appending
// nothing, for a path that neither can read: one with a TAB, CR or LF.
bool appendEscapedPath(std::string& out, std::string_view path);

// The depfile's text. Relative paths are made absolute against `base` (the
// directory chunkc ran in): the build tool that reads the file may run
// elsewhere. Every prerequisite also gets a rule of its own with nothing
// after the colon, so that a source that is missing, or was removed from
// the script and deleted, does not stop make. A run that created no chunk
// file gives an empty text: ninja takes that as a missing depfile and runs
// the step again. Paths that cannot be written are left out and listed in
// `unwritable`.
std::string depfileText(const DependencyLog& log, const std::filesystem::path& base,
                        std::vector<std::string>& unwritable);

// Writes the depfile of the run to `path`: first under a temporary name of
// its own, then renamed, so that a build never reads half of one. Refuses a
// `path` that is the script, a source or a chunk file of the run (the same
// file, or the same name where it does not exist yet), writing nothing.
// Returns false with the reason when it cannot be written, or when a path
// had to be left out.
bool writeDepfile(const std::string& path, const DependencyLog& log, std::string& error);
