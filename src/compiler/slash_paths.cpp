/*
 * Tracks the path being read in c.slashPath. notePathWord starts a path at a word that lost a
 * trailing '/', extends it with each word beginning right after such a '/', and warns once the
 * path ends. finishSlashPath ends a path that the script's end left open.
 */
#include "compiler/slash_paths.h"

#include <string_view>

#include "compiler/compiler.h"
#include "compiler/quote.h"

namespace {

constexpr std::size_t kNoOffset = ScriptReader::kNoOffset;

// Warns about the path read (once a line) and forgets it.
void warnAboutPath(Compilation& c) {
  SlashPath& path = c.slashPath;
  // A path starting inside the last warned line is forgotten with no warning, so two paths on one
  // line draw one warning.
  if (path.start >= path.warnedLineEnd) {
    const std::string_view bytes = c.reader.bytes();
    const std::size_t lineEnd = bytes.find_first_of("\r\n", path.start);
    path.warnedLineEnd = lineEnd == std::string_view::npos ? bytes.size() : lineEnd;
    c.diagnostics.warningAt(path.start, [&path] {
      if (path.words == 1) {
        return "paths use '\\': this line's '/' ends the word " + quote(path.text) +
               " and is dropped";
      }
      if (path.endsWithSlash) path.text.push_back('/');
      return "paths use '\\': this line's '/' split " + quote(path.text) + " into " +
             std::to_string(path.words) + " words";
    });
  }
  path.start = kNoOffset;
}

}  // namespace

bool notePathWord(Compilation& c) {
  SlashPath& path = c.slashPath;
  const ScriptReader& r = c.reader;
  const std::size_t at = r.tokenOffset();
  const bool slashDropped = r.droppedByte() == '/';
  bool splitOff = false;
  if (path.start != kNoOffset) {
    // A word split off the path starts right after the '/' that was lost.
    splitOff = path.endsWithSlash && at != 0 && r.bytes()[at - 1] == '/';
    if (splitOff) {
      path.text.push_back('/');
      path.text.append(r.token());
      ++path.words;
      path.endsWithSlash = slashDropped;
    }
    // The path ends at a word not split off, or at a split-off word that lost no '/' of its own.
    if (!splitOff || !slashDropped) warnAboutPath(c);
  }
  if (!splitOff && slashDropped) {
    path.start = at;
    path.words = 1;
    path.endsWithSlash = true;
    path.text.assign(r.token());
  }
  return splitOff;
}

void finishSlashPath(Compilation& c) {
  if (c.slashPath.start != kNoOffset) warnAboutPath(c);
}
