#include "depfile/depfile.h"

#include "depfile/make_names.h"

#include <algorithm>
#include <system_error>
#include <unordered_set>

namespace fs = std::filesystem;

namespace {

// Whether a path goes up a folder ("..") on its way.
bool goesUp(const fs::path& path) {
  return std::ranges::any_of(path, [](const fs::path& part) { return part == ".."; });
}

// `path` made absolute against `base`, with '/' on every system (make and
// ninja take it on Windows too, and it needs no escaping there). A ".."
// after a symbolic link goes up from where the link leads, not from the
// link's own folder: such a path names the file the system opened, found
// on the disk; any other is tidied as text alone.
std::string absolutePath(const std::string& path, const fs::path& base) {
  fs::path p(path);
  if (!p.is_absolute()) p = base / p;
  if (goesUp(p)) {
    std::error_code ec;
    fs::path found = fs::weakly_canonical(p, ec);
    if (!ec) return found.generic_string();
  }
  return p.lexically_normal().generic_string();
}

// Both make and ninja read a backslash run before an escaped byte as
// escaped backslashes, so it is doubled there (as gcc does).
void appendBackslashes(std::string& out, std::size_t count, bool beforeEscape) {
  out.append(beforeEscape ? 2 * count : count, '\\');
}

// The file of the run (the script, a source or a chunk file) that `path`
// is, or "" when it is none: the same file where `path` exists, the same
// name where it does not yet.
std::string fileOfTheRun(platform::Disk& disk, const std::string& path, const RunFiles& files,
                         const fs::path& base) {
  const platform::FileIdentity identity = disk.identify(path);
  if (const RunFile* file = files.find(path, identity)) return file->path;
  if (identity.known) return {};
  // Not there yet: the same name, however spelt.
  const std::string name = absolutePath(path, base);
  const auto sameName = [&](const RunFile& file) {
    return !file.path.empty() && absolutePath(file.path, base) == name;
  };
  if (sameName(files.script())) return files.script().path;
  for (const auto* list : {&files.sources(), &files.chunkFiles()}) {
    for (const RunFile& file : *list) {
      if (sameName(file)) return file.path;
    }
  }
  return {};
}

// Appends `path` (absolute) escaped, unless `leaveOut` leaves it out or it
// cannot be written.
bool appendNamed(std::string& out, const std::string& path, const NamePredicate& leaveOut) {
  return !(leaveOut && leaveOut(path)) && appendEscapedPath(out, path);
}

// Appends an output's two names escaped; false when it is left out. A
// target with '%' would make the rule a pattern rule for make.
bool appendTarget(std::string& outNamed, const std::string& named, std::string& outPath,
                  const std::string& path, const NamePredicate& leaveOut) {
  return named.find('%') == std::string::npos && appendNamed(outPath, path, leaveOut) &&
         appendEscapedPath(outNamed, named);
}

// The rule with nothing after the colon that a prerequisite gets, so that
// make goes on when it is missing. With '%' it would be a pattern rule,
// which no name can spell for both tools: such a prerequisite gets none.
std::string ruleOfItsOwn(const std::string& escaped, const std::string& path) {
  return path.find('%') == std::string::npos ? escaped + ":\n" : std::string();
}

}  // namespace

bool appendEscapedPath(std::string& out, std::string_view path) {
  // ninja ends a name at these, or keeps a backslash before them: no
  // spelling reads the same in both. '[', ']' and '%' are written as they
  // are (see make_names.h).
  if (path.find_first_of("\t\r\n*?") != std::string_view::npos) return false;
  std::size_t backslashes = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // A drive's colon ("C:/x") is read as such by both on Windows; any
    // other colon, and every colon elsewhere, would end make's list of
    // targets.
#ifdef _WIN32
    const bool driveColon = c == ':' && i == 1 && backslashes == 0 && path.size() > 2 &&
                            (path[2] == '/' || path[2] == '\\');
#else
    const bool driveColon = false;
#endif
    const bool escaped = c == ' ' || c == '#' || (c == ':' && !driveColon);
    appendBackslashes(out, backslashes, escaped);
    backslashes = 0;
    if (escaped) {
      out.push_back('\\');
    } else if (c == '$') {
      out.push_back('$');
    }
    out.push_back(c);
  }
  // A backslash at the very end would join the next line.
  appendBackslashes(out, backslashes, true);
  return true;
}

// The targets of a depfile: the chunk files, then what the run wrote beside
// them (indexes), each escaped as the run named it; the one chunk file's
// absolute name where there is one chunk file; and every target's absolute
// path.
struct Targets {
  std::string text;
  std::string absolute;
  std::unordered_set<std::string> paths;
};

Targets targetsOf(const RunFiles& files, const fs::path& base, const NamePredicate& leaveOut,
                  std::vector<std::string>& leftOut) {
  Targets targets;
  std::size_t chunkFiles = 0;  // of those named
  const auto add = [&](const RunFile& file, bool chunkFile) {
    const std::string named = fs::path(file.path).lexically_normal().generic_string();
    const std::string path = absolutePath(file.path, base);
    std::string escapedNamed;
    std::string escapedPath;
    if (!appendTarget(escapedNamed, named, escapedPath, path, leaveOut)) {
      leftOut.push_back(file.path);
      return;
    }
    if (!targets.paths.insert(path).second) return;
    if (!targets.text.empty()) targets.text.push_back(' ');
    targets.text += escapedNamed;
    if (chunkFile && ++chunkFiles == 1 && named != path) targets.absolute = escapedPath;
  };
  for (const RunFile& file : files.chunkFiles()) add(file, true);
  for (const RunFile& file : files.otherOutputs()) add(file, false);
  if (chunkFiles > 1) targets.absolute.clear();
  return targets;
}

// The rule names each chunk file as the run named it (relative to where it
// ran, as make's and ninja's own build files name it). A run that created
// one chunk file names it also by its absolute path (as `$(CURDIR)/x` and
// CMake name it): that name comes last among the prerequisites of the first
// rule, and then as the target of a rule of its own. Ninja, which lets a
// depfile name only the outputs of the build step, takes a name it met as
// a prerequisite for no target, while make gives that target the same
// prerequisites; as a prerequisite it is the very file, no newer than
// itself. With several chunk files each would be a prerequisite of the
// others, the one written last newer than the first, and both tools would
// build again every time: they are named as the run named them alone (an
// absolute --outdir names them absolutely).
Depfile depfileOf(const RunFiles& files, const fs::path& base, const NamePredicate& leaveOut) {
  Depfile depfile;
  std::vector<std::string>& leftOut = depfile.leftOut;
  const Targets named = targetsOf(files, base, leaveOut, leftOut);
  const std::string& targets = named.text;
  const std::string& absolute = named.absolute;
  const std::unordered_set<std::string>& targetPaths = named.paths;
  if (targets.empty()) return depfile;

  std::string prerequisites;
  std::string emptyRules;
  std::unordered_set<std::string> inputPaths;
  const auto addPrerequisite = [&](const std::string& input) {
    if (input.empty()) return;
    const std::string path = absolutePath(input, base);
    // A source that is the chunk file itself (it cannot be packed) would
    // make the target depend on itself.
    if (targetPaths.contains(path) || !inputPaths.insert(path).second) return;
    std::string escaped;
    if (!appendNamed(escaped, path, leaveOut)) {
      leftOut.push_back(input);
      return;
    }
    prerequisites += " \\\n  " + escaped;
    emptyRules += ruleOfItsOwn(escaped, path);
  };
  addPrerequisite(files.script().path);
  for (const RunFile& source : files.sources()) addPrerequisite(source.path);

  std::string text = targets + ":" + prerequisites;
  if (!absolute.empty()) text += " \\\n  " + absolute + "\n" + absolute + ":" + prerequisites;
  depfile.text = text + "\n" + emptyRules;
  return depfile;
}

std::optional<std::vector<std::string>> writeDepfile(platform::Disk& disk, const std::string& path,
                                                     const RunFiles& files, std::string& error) {
  std::error_code ec;
  const fs::path base = fs::current_path(ec);
  if (ec) {
    error = "cannot find the current directory: " + ec.message();
    return std::nullopt;
  }
  const std::string taken = fileOfTheRun(disk, path, files, base);
  if (!taken.empty()) {
    error = "it is '" + taken + "', which the run reads or writes";
    return std::nullopt;
  }
  Depfile depfile = depfileOf(
      files, base, [&disk](const std::string& name) { return matchesOtherFiles(disk, name); });
  if (!disk.replaceWithText(path, depfile.text, error)) return std::nullopt;
  return std::move(depfile.leftOut);
}
