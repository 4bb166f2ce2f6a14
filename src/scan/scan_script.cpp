#include "scan/scan_script.h"

#include <array>
#include <filesystem>
#include <unordered_map>
#include <vector>

#include "chunkfile/format.h"
#include "compiler/quote.h"
#include "scan/content_kind.h"
#include "scan/folder_walk.h"
#include "scan/script_token.h"
#include "script/script_reader.h"

namespace {

using chunkfile::RecordKind;

// `path` with '\' between its names, as a script writes it. On POSIX a '\'
// inside a name would read as a separator: none then, with `why`.
std::optional<std::string> inScriptForm(std::string path, std::string& why) {
#ifndef _WIN32
  if (path.find('\\') != std::string::npos) {
    why = "a '\\' in a name reads as a folder separator in a script";
    return std::nullopt;
  }
#endif
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// The folder as the paths of the script start with it ("" for the current
// folder): in script form, without trailing separators or leading ".\".
std::optional<std::string> folderPrefix(const std::string& folder, std::string& why) {
  std::optional<std::string> path = inScriptForm(folder, why);
  if (!path) return std::nullopt;
  while (path->size() > 1 && path->back() == '\\') path->pop_back();
  while (path->starts_with(".\\")) path->erase(0, 2);
  if (*path == ".") path->clear();
  return path;
}

// FOLDER.chk beside the folder; for a folder that has no name of its own as
// written ("", ".", "..", "x\.."), its real name, in the current folder.
std::optional<std::string> defaultChunkFile(const std::string& folder, const std::string& prefix,
                                            std::string& why) {
  const std::size_t cut = prefix.rfind('\\');
  const std::string last = cut == std::string::npos ? prefix : prefix.substr(cut + 1);
  if (!last.empty() && last != "." && last != "..") return prefix + ".chk";
  std::error_code failed;
  std::filesystem::path absolute =
      std::filesystem::absolute(folder.empty() ? "." : folder, failed).lexically_normal();
  if (!absolute.has_filename()) absolute = absolute.parent_path();
  const std::string name = absolute.filename().string();
  if (failed || name.empty()) {
    why = "the folder has no name to make the chunk file's name of: give one with --scan-chunk";
    return std::nullopt;
  }
  return name + ".chk";
}

// The files the scan must not pack: the chunk file, its index and the
// script, where they exist.
std::vector<platform::FileIdentity> ownFiles(platform::Disk& disk, const std::string& chunkFile,
                                             const std::string& scriptFile) {
  const std::string chunkPath = platform::pathUnder("", chunkFile.c_str());
  std::vector<platform::FileIdentity> own = {disk.identify(chunkPath),
                                             disk.identify(chunkPath + ".idx")};
  if (!scriptFile.empty()) own.push_back(disk.identify(scriptFile));
  return own;
}

// The first bytes of the file and, when it is long enough to have them
// apart from those, its last ones.
struct Content {
  std::array<unsigned char, kContentHeadSize> head{};
  std::size_t headSize = 0;
  std::array<unsigned char, kContentTailSize> tail{};
  std::size_t tailSize = 0;
};

bool readContent(platform::Disk& disk, const platform::OpenedFile& opened, Content& content,
                 std::string& error) {
  while (content.headSize < content.head.size()) {
    const std::optional<std::size_t> got =
        disk.readSome(opened.file, content.head.data() + content.headSize,
                      content.head.size() - content.headSize, error);
    if (!got) return false;
    if (*got == 0) break;
    content.headSize += *got;
  }
  if (opened.size < kContentHeadSize + kContentTailSize) return true;
  const std::optional<std::size_t> got = disk.readAt(
      opened.file, opened.size - kContentTailSize, content.tail.data(), content.tail.size(), error);
  if (!got) return false;
  content.tailSize = *got;
  return true;
}

std::string joinedParts(const std::vector<std::string>& parts, std::size_t count) {
  std::string joined;
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) joined.push_back('\\');
    joined += parts[i];
  }
  return joined;
}

// The id of a file: its path below the folder without the extension of
// its name, with '\' between the names.
std::string idOf(const std::vector<std::string>& parts) {
  std::string last = parts.back();
  const std::size_t dot = last.rfind('.');
  if (dot != std::string::npos && dot != 0) last.erase(dot);
  std::string id = joinedParts(parts, parts.size() - 1);
  if (!id.empty()) id.push_back('\\');
  return id + last;
}

// The record line of one file; none, with a warning, for a file a script
// cannot pack as it is named.
std::optional<std::string> namesOf(const FoundFile& file, const std::string& prefix,
                                   std::string& id, std::string& path, Diagnostics& diagnostics) {
  std::string why;
  const auto leftOut = [&](const std::string& reason) {
    diagnostics.warning(quote(file.path) + " is left out: " + reason);
    return std::nullopt;
  };
  if (!file.leftOut.empty()) return leftOut(file.leftOut);
  for (const std::string& part : file.parts) {
    if (!inScriptForm(part, why)) return leftOut(why);
  }
  const std::string below = joinedParts(file.parts, file.parts.size());
  path = prefix.empty() ? below : prefix + "\\" + below;
  if (path.size() > ScriptReader::kMaxTokenSize) {
    return leftOut("its path is longer than " + std::to_string(ScriptReader::kMaxTokenSize) +
                   " bytes, the most a word of a script holds");
  }
  const std::optional<std::string> pathToken = scriptToken(path, why);
  if (!pathToken) return leftOut(why);
  // The id holds no byte the path does not: only its length can be wrong.
  id = idOf(file.parts);
  if (id.size() >= chunkfile::kIdFieldSize) {
    return leftOut("its id " + quote(id) + " is longer than " +
                   std::to_string(chunkfile::kIdFieldSize - 1) + " bytes, the most an id holds");
  }
  const std::optional<std::string> idToken = scriptToken(id, why);
  if (!idToken) return leftOut(why);
  return *idToken + " { file " + *pathToken + " ; }";
}

}  // namespace

std::optional<std::string> scanScript(platform::Disk& disk, const ScanRequest& request,
                                      Diagnostics& diagnostics) {
  std::string why;
  const std::optional<std::string> prefix = folderPrefix(request.folder, why);
  if (!prefix || !scriptToken(*prefix, why)) {
    diagnostics.error("the folder " + quote(request.folder) +
                      " cannot be written in a script: " + why);
    return std::nullopt;
  }
  std::optional<std::string> chunkFile = request.chunkFile.empty()
                                             ? defaultChunkFile(request.folder, *prefix, why)
                                             : inScriptForm(request.chunkFile, why);
  std::optional<std::string> chunkToken;
  if (chunkFile) chunkToken = scriptToken(*chunkFile, why);
  if (!chunkToken) {
    diagnostics.error(
        "the chunk file " +
        quote(request.chunkFile.empty() ? request.folder + ".chk" : request.chunkFile) +
        " cannot be written in a script: " + why);
    return std::nullopt;
  }
  const std::vector<platform::FileIdentity> own = ownFiles(disk, *chunkFile, request.scriptFile);

  std::string records;
  std::size_t recordCount = 0;
  std::unordered_map<std::string, std::string> pathOfId;
  for (const FoundFile& file : walkFolder(disk, request.folder, diagnostics)) {
    std::string id;
    std::string path;
    const std::optional<std::string> names = namesOf(file, *prefix, id, path, diagnostics);
    if (!names) continue;
    std::string error;
    const std::optional<platform::OpenedFile> opened = disk.openSource(file.path, {}, error);
    Content content;
    if (!opened || !readContent(disk, *opened, content, error)) {
      diagnostics.error("cannot read " + quote(file.path) + ": " + error);
      continue;
    }
    bool isOwn = false;
    for (const platform::FileIdentity& identity : own)
      isOwn = isOwn || identity.is(opened->identity);
    if (isOwn) continue;
    const auto [first, added] = pathOfId.emplace(id, file.path);
    if (!added) {
      diagnostics.warning(quote(file.path) + " has the id " + quote(id) + " of " +
                          quote(first->second) + ": a lookup by that id finds the first");
    }
    const RecordKind kind =
        kindOfContent({content.head.data(), content.headSize},
                      {content.tail.data(), content.tailSize}, file.parts.back());
    records += "    " + std::string(chunkfile::kindName(kind)) + " " + *names + "\n";
    ++recordCount;
  }
  if (diagnostics.errorCount() != 0) return std::nullopt;
  if (recordCount == 0) diagnostics.warning("no file under " + quote(request.folder) + " to pack");
  return "// Made by chunkc --scan: every file under " + request.folder +
         ", a record each, sorted by path.\nchunk " + *chunkToken + "\n{\n" + records + "}\n";
}
