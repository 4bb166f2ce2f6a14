#include "compiler/depfile.h"

#include <system_error>
#include <unordered_set>

#include "platform/file.h"

namespace fs = std::filesystem;

namespace {

std::string absolutePath(const std::string& path, const fs::path& base) {
  fs::path p(path);
  if (!p.is_absolute()) p = base / p;
  // With '/' on every system: make and ninja take it on Windows too, and it
  // needs no escaping there.
  return p.lexically_normal().generic_string();
}

// Both make and ninja read a backslash run before an escaped byte as
// escaped backslashes, so it is doubled there (as gcc does).
void appendBackslashes(std::string& out, std::size_t count, bool beforeEscape) {
  out.append(beforeEscape ? 2 * count : count, '\\');
}

// Writes `text` to `path` under a temporary name of its own in the same
// folder, then moves it over `path`: nothing but `path` is ever replaced.
bool writeText(const std::string& path, const std::string& text, std::string& error) {
  platform::File file;
  std::string temporary;
  if (!platform::createTemporaryBeside(path, file, temporary, error)) return false;
  const platform::ConstBuffer bytes{text.data(), text.size()};
  const bool written = platform::writeAll(file, &bytes, 1, error);
  const bool closed = file.close();
  if (written && !closed) error = "the system did not take all of it";
  if (written && closed && platform::replaceFile(temporary, path, error)) return true;
  platform::removeFile(temporary);
  return false;
}

// The file of the run (the script, a source or a chunk file) that `path`
// is, or "" when it is none: the same file where `path` exists, the same
// name where it does not yet.
std::string fileOfTheRun(const std::string& path, const DependencyLog& log, const fs::path& base) {
  const platform::FileIdentity identity = platform::identify(path.c_str());
  const std::string name = absolutePath(path, base);
  for (const std::vector<std::string>* files : {&log.inputs(), &log.outputs()}) {
    for (const std::string& file : *files) {
      if (identity.known ? identity.is(platform::identify(file.c_str()))
                         : absolutePath(file, base) == name)
        return file;
    }
  }
  return {};
}

}  // namespace

bool appendEscapedPath(std::string& out, std::string_view path) {
  if (path.find_first_of("\t\r\n") != std::string_view::npos) return false;
  std::size_t backslashes = 0;
  for (const char c : path) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    const bool escaped = c == ' ' || c == '#';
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

std::string depfileText(const DependencyLog& log, const fs::path& base,
                        std::vector<std::string>& unwritable) {
  std::string targets;
  std::unordered_set<std::string> targetPaths;
  for (const std::string& output : log.outputs()) {
    const std::string path = absolutePath(output, base);
    std::string escaped;
    if (!appendEscapedPath(escaped, path)) {
      unwritable.push_back(output);
      continue;
    }
    if (!targetPaths.insert(path).second) continue;
    if (!targets.empty()) targets.push_back(' ');
    targets += escaped;
  }
  if (targets.empty()) return {};

  std::string rule = targets + ":";
  std::string emptyRules;
  std::unordered_set<std::string> inputPaths;
  for (const std::string& input : log.inputs()) {
    if (input.empty()) continue;
    const std::string path = absolutePath(input, base);
    // A source that is the chunk file itself (it cannot be packed) would
    // make the target depend on itself.
    if (targetPaths.contains(path) || !inputPaths.insert(path).second) continue;
    std::string escaped;
    if (!appendEscapedPath(escaped, path)) {
      unwritable.push_back(input);
      continue;
    }
    rule += " \\\n  " + escaped;
    emptyRules += escaped + ":\n";
  }
  return rule + "\n" + emptyRules;
}

bool writeDepfile(const std::string& path, const DependencyLog& log, std::string& error) {
  std::error_code ec;
  const fs::path base = fs::current_path(ec);
  if (ec) {
    error = "cannot find the current directory: " + ec.message();
    return false;
  }
  const std::string taken = fileOfTheRun(path, log, base);
  if (!taken.empty()) {
    error = "it is '" + taken + "', which the run reads or writes";
    return false;
  }
  std::vector<std::string> unwritable;
  const std::string text = depfileText(log, base, unwritable);
  if (!writeText(path, text, error)) return false;
  if (!unwritable.empty()) {
    error = "'" + unwritable.front() +
            "' is left out: make and ninja cannot read a path with a TAB or line break";
    return false;
  }
  return true;
}
