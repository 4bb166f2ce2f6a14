// The statement loop: every token is looked up as a keyword; a statement
// that takes an argument pulls the next token; other tokens are skipped.
#include <array>
#include <string>

#include "compiler/chunk_file.h"
#include "compiler/keywords.h"
#include "compiler/statements.h"

namespace {

struct Statement {
  bool takesArgument;
  void (*handler)(Compilation&, std::string_view);
};

void nothing(Compilation& /*c*/, std::string_view /*arg*/) {}

// Indexed by Keyword.
constexpr std::array<Statement, std::size(kKeywordNames)> kStatements = {{
    {false, nullptr},              // None
    {true, chunkStatement},        // chunk
    {false, nothing},              // {
    {false, closeBraceStatement},  // }
    {false, nothing},              // ;
    {true, pictureStatement},      // picture
    {true, fileStatement},         // file
    {true, layerTypeStatement},    // layertype
    {true, opacityStatement},      // opacity
    {true, colorKeyStatement},     // colorkey
    {false, sysMemStatement},      // sysmem
    {true, colorKeyStatement},     // mask: the same field and flag as colorkey
    {true, waveStatement},         // wave
    {true, volumeStatement},       // volume
    {true, balanceStatement},      // balance
    {false, loopStatement},        // loop
    {true, dataStatement},         // data
}};

// Kept out of line: building the message would otherwise weigh on the
// token loop, which runs for every token of the script.
[[gnu::noinline]] void reportCutToken(Compilation& c) {
  c.errorHere("token longer than " + std::to_string(ScriptReader::kMaxTokenSize) +
              " bytes; cut to its first " + std::to_string(ScriptReader::kMaxTokenSize));
}

// The next token, with an error for one that had to be cut.
inline const char* nextToken(Compilation& c) {
  const char* token = c.reader.nextToken();
  if (token != nullptr && c.reader.tokenWasCut()) [[unlikely]]
    reportCutToken(c);
  return token;
}

}  // namespace

void compileScript(CompilerState& state, ScriptReader& reader, Diagnostics& diagnostics) {
  Compilation c{state, reader, diagnostics};
  while (const char* token = nextToken(c)) {
    const Keyword keyword = lookupKeyword({token, reader.tokenSize()});
    const Statement& statement = kStatements[static_cast<std::size_t>(keyword)];
    if (statement.handler == nullptr) continue;
    std::string_view arg;
    if (statement.takesArgument) {
      const char* argument = nextToken(c);
      if (argument == nullptr) break;  // the script ended before the argument
      arg = {argument, reader.tokenSize()};
    }
    statement.handler(c, arg);
  }
  closeChunkFile(c);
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
