// The statement loop: every token is looked up as a keyword; a statement
// that takes an argument pulls the next token; other tokens are skipped.
#include <string>

#include "compiler/read_ahead.h"
#include "compiler/statements.h"

namespace {

// The next token, with an error for one that had to be cut.
const char* nextToken(Compilation& c) {
  const char* token = c.reader.nextToken();
  if (token != nullptr && c.reader.tokenWasCut()) {
    c.errorHere("token longer than " + std::to_string(ScriptReader::kMaxTokenSize) +
                " bytes; cut to its first " + std::to_string(ScriptReader::kMaxTokenSize));
  }
  return token;
}

void closeChunkFile(Compilation& c) {
  std::string error;
  if (!c.state.out.close(error)) c.errorHere(error);
}

}  // namespace

void compileScript(CompilerState& state, ScriptReader& reader, Diagnostics& diagnostics) {
  Compilation c{state, reader, diagnostics};
  ReadAhead readAhead(reader, state.jobs > 1 ? state.jobs - 1 : 0, ReadAhead::kWindow,
                      state.fileCache);
  state.readAhead = &readAhead;
  while (nextToken(c) != nullptr) {
    const Statement* statement = findStatement(reader.token());
    if (statement == nullptr) continue;
    std::string_view arg;
    if (statement->takesArgument) {
      if (nextToken(c) == nullptr) break;  // the script ended before the argument
      arg = reader.token();
    }
    statement->run(c, arg);
  }
  closeChunkFile(c);
  state.readAhead = nullptr;
}

int compileScriptFile(CompilerState& state, const char* path, Console& console) {
  Diagnostics diagnostics(console, path);
  state.dependencies.addInput(path);
  ScriptReader reader(path);
  if (!reader.loaded()) {
    diagnostics.error(std::string("cannot read script '") + path + "': " + reader.loadError());
    return 1;
  }
  compileScript(state, reader, diagnostics);
  return diagnostics.errorCount() == 0 ? 0 : 1;
}
