// The dependency file that --depfile asks for: one Makefile rule that make
// and ninja read, naming the chunk files a run created as its targets and
// the script and every source it opened or tried as their prerequisites.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/run_files.h"
#include "platform/disk.h"

// Appends `path` escaped for a Makefile rule as make and ninja read it
// (space as "\ ", '#' as "\#", ':' as "\:", '$' as "$$"; '[', ']' and
// '%' as they are). Returns false, appending nothing, for a path that the
// two cannot read alike: one with a TAB, CR, LF, '*' or '?'.
bool appendEscapedPath(std::string& out, std::string_view path);

// Says which absolute paths are left out of a depfile besides those.
using NamePredicate = std::function<bool(const std::string& path)>;

struct Depfile {
  std::string text;
  std::vector<std::string> leftOut;  // paths that cannot be written
};

// The depfile of a run: one rule with the chunk files the run created as
// targets (each by the name the run gave it and by its absolute path) and
// the script and every source it opened or tried, made absolute against
// `base` (the directory chunkc ran in), as prerequisites. Every
// prerequisite also gets a rule of its own with nothing after the colon, so
// that a source that is missing, or was removed from the script and
// deleted, does not stop make (but for a source with '%': make would take
// its rule for a pattern rule). A run that created no chunk file gives an
// empty text: ninja takes that as a missing depfile and runs the step
// again. Paths that cannot be written are left out, and so are chunk files
// with '%' in their names and the paths that `leaveOut` says.
Depfile depfileOf(const RunFiles& files, const std::filesystem::path& base,
                  const NamePredicate& leaveOut = {});

// Writes the depfile of the run to `path` (replaced whole, so that a build
// never reads half of one) and returns what it left out: what depfileOf
// leaves out, and names that make would read as wildcards matching other
// files (see make_names.h). Refuses a `path`
// that is the script, a source or a chunk file of the run (the same file,
// or the same name where it does not exist yet), writing nothing. Nothing,
// with the reason in `error`, when it was not written.
std::optional<std::vector<std::string>> writeDepfile(platform::Disk& disk, const std::string& path,
                                                     const RunFiles& files, std::string& error);
