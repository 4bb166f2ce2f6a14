/*
 * Keeps, for each chunk file, the offset of the first record that used each id, and warns at any
 * later record there that reuses the id.
 */
#include "compiler/duplicate_ids.h"

#include "compiler/compiler.h"
#include "compiler/quote.h"

void startChunkIds(Compilation& c) {
  c.chunkIds.firstUse.clear();
}

void checkRecordId(Compilation& c) {
  if (!c.chunkBlock.open || c.pendingOffset == ScriptReader::kNoOffset) return;
  // try_emplace never overwrites an entry, so every later duplicate is reported against the first
  // record.
  const auto [first, added] = c.chunkIds.firstUse.try_emplace(c.state.id.data(), c.pendingOffset);
  if (added) return;
  c.diagnostics.warningAt(c.pendingOffset, [&c, &first = first->second] {
    return "id " + quote(c.state.id.data()) + " is used already in chunk file " +
           quote(c.chunkBlock.name) + ", by the record at " + c.diagnostics.placeOf(first) +
           ": a lookup by id finds only that one";
  });
}
