#include "read_ahead/source_plan.h"

#include "compiler/statement_table.h"

std::optional<PlannedSource> SourcePlan::next(std::size_t maxTokens) {
  for (std::size_t n = 0; n < maxTokens; ++n) {
    if (reader_.nextToken() == nullptr) {
      ended_ = true;
      return std::nullopt;
    }
    const Statement* statement = findStatement(reader_.token());
    if (statement == nullptr) continue;
    const std::size_t offset = reader_.tokenOffset();
    if (statement->takesArgument && reader_.nextToken() == nullptr) {
      ended_ = true;  // the script ended before the argument
      return std::nullopt;
    }
    switch (statement->role) {
      case StatementRole::ChunkFile: pending_ = Pending::None; break;
      case StatementRole::RecordStart: pending_ = Pending::Record; break;
      case StatementRole::SourcePath:
        path_ = reader_.token();
        hasPath_ = true;
        pathWasCut_ = reader_.tokenWasCut();
        break;
      case StatementRole::RecordEnd: {
        if (pending_ == Pending::None) break;
        // A record tried again with the path it failed with needs no second
        // read-ahead: that file was already asked for.
        const bool retry = pending_ == Pending::RecordUnlessOpened;
        pending_ = Pending::RecordUnlessOpened;
        // No path, or a cut one, is never opened.
        if (!hasPath_ || pathWasCut_ || (retry && path_ == lastPlanned_)) break;
        lastPlanned_ = path_;
        return PlannedSource{offset, path_};
      }
      case StatementRole::Property:
      case StatementRole::BlockStart:
      case StatementRole::NoOp: break;
    }
  }
  return std::nullopt;
}
