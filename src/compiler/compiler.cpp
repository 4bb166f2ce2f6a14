// The statement loop: every token is looked up as a keyword; a statement
// that takes an argument pulls the next token; other tokens are skipped.
// Along the way it warns about what the lexical rules dropped, about words
// that are no statement, and about what the end of the script cut off.
#include "compiler/compiler.h"

#include <string>

#include "compiler/quote.h"
#include "compiler/statement_table.h"
#include "compiler/statements.h"
#include "compiler/utf16_check.h"

namespace {

constexpr std::size_t kNoOffset = ScriptReader::kNoOffset;

// Reports what the reader noted of the token last read: an error for one
// that had to be cut, a warning for a glued byte it lost or for the line
// break between two words that a "//" comment took (a '/' it lost is the
// path's, see slash_paths.h). After a word that a '/' cut, the next token
// is most likely the rest of the path: it gets no warning for being no
// keyword.
void reportTokenNotes(Compilation& c) {
  const ScriptReader& r = c.reader;
  if (r.tokenWasCut()) {
    c.errorHere([] {
      return "token longer than " + std::to_string(ScriptReader::kMaxTokenSize) +
             " bytes; cut to its first " + std::to_string(ScriptReader::kMaxTokenSize);
    });
  }
  if (!c.wantsWarnings()) return;
  if (r.joinedAcrossLine()) {
    c.warnHere([&] {
      return "a '//' comment right after a word takes the line break with it, so " +
             quote(r.token()) + " goes on in the next line; put a blank before '//'";
    });
  }
  const char dropped = r.droppedByte();
  if (dropped == '/') {
    c.quietToken = c.tokensRead + 1;
  } else if (dropped != 0) {
    c.warnHere([&] {
      return quote(std::string_view(&dropped, 1)) + " glued to " + quote(r.token()) +
             " is dropped; put a blank before it";
    });
  }
}

// What the reader noted of the token last read, and whether it goes on a
// path written with '/'.
void noteToken(Compilation& c) {
  if (c.wantsWarnings() && notePathWord(c)) c.splitOffToken = c.tokensRead;
  reportTokenNotes(c);
}

// The next token, with what the reader noted of it reported (a word after
// a path written with '/' always has a note).
inline const char* nextToken(Compilation& c) {
  const char* token = c.reader.nextToken();
  if (token == nullptr) return nullptr;
  ++c.tokensRead;
  if (c.reader.tokenHasNotes()) noteToken(c);
  return token;
}

// Warns about a word that stands where a statement belongs, unless it is
// the rest of a path or the argument of a misspelt keyword, or was cut (it
// has had its error).
void warnAboutNoStatement(Compilation& c) {
  if (!c.wantsWarnings()) return;
  const std::string_view word = c.reader.token();
  if (c.tokensRead == c.quietToken || c.tokensRead == c.splitOffToken || c.reader.tokenWasCut()) {
    noteSkippedWord(c, word, nullptr);
    return;
  }
  const Statement* guess = nearMissStatement(word);
  noteSkippedWord(c, word, guess);
  if (guess == nullptr) {
    c.warnHere([&] { return quote(word) + " is no statement and is skipped"; });
    return;
  }
  c.warnHere([&] {
    return quote(word) + " is no statement and is skipped; did you mean " + quote(guess->keyword) +
           "?";
  });
  // The argument it seems to take most likely comes next.
  if (guess->takesArgument) c.quietToken = c.tokensRead + 1;
}

// Warns about what the end of the script cut off. `withoutArgument` is the
// statement whose argument the script ended before, if any.
void warnAboutTheEnd(Compilation& c, const Statement* withoutArgument) {
  if (!c.wantsWarnings()) return;
  finishSlashPath(c);
  const ScriptReader::TextEnd& end = c.reader.textEnd();
  if (end.nulByte != kNoOffset) {
    c.diagnostics.warningAt(
        end.nulByte,
        "a NUL byte ends the script here and the rest is not read; a script is 8-bit "
        "text, not UTF-16");
    warnIfUtf16Script(c, end.nulByte);
  } else if (end.openComment != kNoOffset || end.droppedToken != kNoOffset) {
    // Whatever the end cut off started before a comment left open.
    if (end.openQuote != kNoOffset) {
      c.diagnostics.warningAt(
          end.openQuote,
          "the script ends inside this quoted text: it has no closing '\"' and is not read");
    } else if (end.droppedToken != kNoOffset) {
      c.diagnostics.warningAt(end.droppedToken,
                              quote(c.reader.droppedText()) +
                                  " is the very last thing in the script and is not read; "
                                  "end the script with a line break");
    }
    if (end.openComment != kNoOffset) {
      c.diagnostics.warningAt(
          end.openComment,
          "the script ends inside this '/*' comment: it has no '*/', so all the rest "
          "is comment");
    }
  } else if (withoutArgument != nullptr) {
    c.warnAtStatement([&] {
      return quote(withoutArgument->keyword) + " takes an argument, but the script ends after it";
    });
  }
  if (c.recordOpen()) {
    c.diagnostics.warningAt(c.pendingOffset, "record " + quote(c.state.id.data()) +
                                                 " is still open at the end of the script and "
                                                 "is not written: no '}' ends it");
  }
}

// Runs the statement by its role.
void run(Compilation& c, const Statement& statement, std::string_view arg) {
  switch (statement.role) {
    case StatementRole::ChunkFile: chunkStatement(c, arg); break;
    case StatementRole::RecordStart: recordStatement(c, statement.kind, arg); break;
    case StatementRole::SourcePath: fileStatement(c, arg); break;
    case StatementRole::RecordEnd:
      closeBraceStatement(c);
      if (c.wantsWarnings()) closeBrace(c);
      break;
    case StatementRole::Property: statement.setProperty(c, arg); break;
    case StatementRole::BlockStart:
      if (c.wantsWarnings()) openBrace(c);
      break;
    case StatementRole::NoOp: break;
  }
}

}  // namespace

void compileScript(Compilation& c) {
  const ScriptReader& reader = c.reader;
  c.diagnostics.readScript(reader);
  if (refuseUtf16Script(c)) return;
  const Statement* withoutArgument = nullptr;
  while (nextToken(c) != nullptr) {
    const Statement* statement = findStatement(reader.token());
    if (statement == nullptr) {
      warnAboutNoStatement(c);
      continue;
    }
    c.statementOffset = reader.tokenOffset();
    std::string_view arg;
    if (statement->takesArgument) {
      if (nextToken(c) == nullptr) {  // the script ended before the argument
        withoutArgument = statement;
        break;
      }
      arg = reader.token();
    }
    run(c, *statement, arg);
  }
  warnAboutTheEnd(c, withoutArgument);
  c.output.closeChunkFile(ScriptReader::kNoOffset);
}
