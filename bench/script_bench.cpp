// Throughput of the script side of chunkc: the reader alone, the keyword
// lookup alone, and whole compiles of a script that saves no record.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/statement_table.h"
#include "console/console.h"
#include "output/listing_output.h"
#include "script/script_reader.h"

namespace {

// Statements, comments and quoted texts, and nothing that draws a warning:
// it starts no record, so a compile of it touches no file.
constexpr std::string_view kBlock =
    "// Sprites of the second level: drawn with light added, magenta "
    "transparent.\n"
    "{\n"
    "    file \"assets\\sprites\\hero walking left.bmp\" ;\n"
    "    layertype addition ; opacity 0.75 ; colorkey ff00ff ; sysmem ;\n"
    "    /* the glow layer sits above the scene\n"
    "       and is kept in system memory */\n"
    "    layertype light ; mask 00ff00 ; opacity 1.0 ;\n"
    "{\n"
    "    file assets\\sounds\\footsteps.wav ; volume 0.8 ; balance -0.25 ; "
    "loop ;\n"
    "    // notes about the mix that are no keywords, in a comment for chunkc\n"
    "{ file assets\\levels\\level2.dat ; // the tile map\n";

std::string scriptOfSize(std::size_t bytes) {
  std::string text;
  text.reserve(bytes + kBlock.size());
  while (text.size() < bytes) text.append(kBlock);
  return text;
}

// Drops whatever a compile prints.
class NullConsole final : public Console {
 public:
  void out(std::string_view /*text*/) override {}
  void err(std::string_view /*text*/) override {}
};

void readTokens(benchmark::State& state) {
  const std::string text = scriptOfSize(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    ScriptReader reader = ScriptReader::fromText(text);
    std::size_t tokens = 0;
    while (reader.nextToken() != nullptr) ++tokens;
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(readTokens)->Arg(1 << 20);

void lookupKeywords(benchmark::State& state) {
  const std::string text = scriptOfSize(static_cast<std::size_t>(state.range(0)));
  std::vector<std::string> tokens;
  std::size_t tokenBytes = 0;
  ScriptReader reader = ScriptReader::fromText(text);
  while (reader.nextToken() != nullptr) {
    tokens.emplace_back(reader.token());
    tokenBytes += reader.tokenSize();
  }
  for (auto _ : state) {
    unsigned keywords = 0;
    for (const std::string& token : tokens) {
      keywords += findStatement(token) != nullptr ? 1U : 0U;
    }
    benchmark::DoNotOptimize(keywords);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * tokenBytes));
}
BENCHMARK(lookupKeywords)->Arg(1 << 20);

// Reader, dispatch and the property statements together, as a run does them.
void compileStatements(benchmark::State& state) {
  const std::string text = scriptOfSize(static_cast<std::size_t>(state.range(0)));
  NullConsole console;
  for (auto _ : state) {
    CompilerState compilerState;
    Diagnostics diagnostics(console, "bench.chs");
    ScriptReader reader = ScriptReader::fromText(text);
    RunFiles files;
    ListingOutput listing(diagnostics, files, {}, {});
    Compilation compilation(compilerState, reader, listing, diagnostics);
    compileScript(compilation);
    benchmark::DoNotOptimize(compilerState.props.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(compileStatements)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
