// SourcePlan: the sources a script will open, in the order its statements
// open them, found by running its tokens through the statement table by
// their roles, without opening anything. It sees what the statements see:
// the same reader, the path that carries over from record to record, a
// path cut to the longest token (never opened), and a record whose source
// could not be opened being tried again by the next '}'.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "script/script_reader.h"

struct PlannedSource {
  std::size_t offset = 0;  // of the '}' whose record opens it, in the script
  std::string path;        // as the script writes it
};

class SourcePlan {
 public:
  // Plans the script that `reader` reads, from where it stands.
  explicit SourcePlan(ScriptReader reader) : reader_(std::move(reader)) {}

  // Looks through at most `maxTokens` more tokens for the next source.
  // Nothing when it found none within them, or the script ended (ended()
  // tells which).
  std::optional<PlannedSource> next(std::size_t maxTokens);
  bool ended() const { return ended_; }
  // Where in the script the plan has got to.
  std::size_t position() const { return reader_.tokenOffset(); }

 private:
  // Whether a '}' now ends a record. After a '}' that opened a source, the
  // record stays pending only if that open failed: the plan cannot know,
  // so it counts on either.
  enum class Pending { None, Record, RecordUnlessOpened };

  ScriptReader reader_;
  Pending pending_ = Pending::None;
  std::string path_;  // the `file` path that carries over
  bool hasPath_ = false;
  bool pathWasCut_ = false;
  std::string lastPlanned_;  // the path of the last source planned
  bool ended_ = false;
};
