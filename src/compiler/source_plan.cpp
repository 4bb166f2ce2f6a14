#include "compiler/source_plan.h"

#include "compiler/statements.h"

bool SourcePlan::next(PlannedSource& source, std::size_t maxTokens) {
  for (std::size_t n = 0; n < maxTokens; ++n) {
    if (reader_.nextToken() == nullptr) {
      ended_ = true;
      return false;
    }
    const Statement* statement = findStatement(reader_.token());
    if (statement == nullptr) continue;
    const std::size_t offset = reader_.tokenOffset();
    if (statement->takesArgument && reader_.nextToken() == nullptr) {
      ended_ = true;  // the script ended before the argument
      return false;
    }
    if (statement->run == chunkStatement) {
      pending_ = Pending::None;
    } else if (statement->run == pictureStatement || statement->run == waveStatement ||
               statement->run == dataStatement) {
      pending_ = Pending::Record;
    } else if (statement->run == fileStatement) {
      path_ = reader_.token();
    } else if (statement->run == closeBraceStatement && pending_ != Pending::None) {
      // A record tried again with the path it failed with needs no second
      // read-ahead: that file was already asked for.
      const bool retry = pending_ == Pending::RecordUnlessOpened;
      pending_ = Pending::RecordUnlessOpened;
      if (retry && path_ == lastPlanned_) continue;
      lastPlanned_ = path_;
      source.offset = offset;
      source.path = path_;
      return true;
    }
  }
  return false;
}
