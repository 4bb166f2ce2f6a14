/*
 * Follows brace depth within a chunk file's block and keeps the skipped word most likely to be a
 * misspelt record keyword, so the '}' that closes the chunk file early can name it. The calls
 * follow the tokens: noteSkippedWord for each skipped word, openBrace for each '{', and
 * closeChunkBlock before closeBrace for a '}' that closes the file.
 */
#include "compiler/chunk_blocks.h"

#include "compiler/compiler.h"
#include "compiler/quote.h"
#include "compiler/statement_table.h"

void startChunkBlock(Compilation& c, std::string_view name) {
  ChunkBlock& block = c.chunkBlock;
  block.open = true;
  block.name.assign(name);
  block.depth = 0;
  block.suspectDepth = 0;
}

void noteSkippedWord(Compilation& c, std::string_view word, const Statement* guess) {
  ChunkBlock& block = c.chunkBlock;
  const bool inARow = block.skippedToken != 0 && block.skippedToken + 1 == c.tokensRead;
  const bool missesRecord = guess != nullptr && guess->role == StatementRole::RecordStart;
  block.skippedToken = c.tokensRead;
  // A word directly after another skipped word keeps the run's first word, unless it misses a
  // record keyword and the kept word does not: `foo pictrue` keeps "pictrue".
  if (inARow && (block.skippedMissesRecord || !missesRecord)) return;
  block.skipped.assign(word);
  block.skippedAt = c.reader.tokenOffset();
  block.skippedMissesRecord = missesRecord;
}

void openBrace(Compilation& c) {
  ChunkBlock& block = c.chunkBlock;
  ++block.depth;
  const bool afterSkipped = block.skippedToken != 0 && block.skippedToken + 1 == c.tokensRead;
  if (afterSkipped && block.suspectDepth == 0) {
    block.suspectDepth = block.depth;
    block.suspect = block.skipped;
    block.suspectAt = block.skippedAt;
  }
}

void closeBrace(Compilation& c) {
  ChunkBlock& block = c.chunkBlock;
  if (block.depth == 0) return;
  --block.depth;
  // Once its own '{' is closed, the suspect is forgotten. For example, a suspect at depth 2 is
  // cleared when the depth drops to 1.
  if (block.suspectDepth > block.depth) block.suspectDepth = 0;
}

void closeChunkBlock(Compilation& c) {
  ChunkBlock& block = c.chunkBlock;
  if (!block.open) return;
  block.open = false;
  if (block.suspectDepth == 0) return;
  // This '}' is not counted yet: the depth holds its own '{'.
  c.warnHere([&block, &c] {
    return "'}' closes chunk file " + quote(block.name) + " while " + std::to_string(block.depth) +
           (block.depth == 1 ? " '{' is open" : " '{' are open") +
           ": is a record statement misspelt? (" + quote(block.suspect) + " at " +
           c.diagnostics.placeOf(block.suspectAt) + " was skipped)";
  });
}
