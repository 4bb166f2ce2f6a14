#include "compiler/diagnostics.h"

void Diagnostics::error(std::string_view text) {
  std::string line = "chunkc: error: ";
  line.append(text);
  line.push_back('\n');
  console_.err(line);
  ++errorCount_;
}

void Diagnostics::errorAt(SourcePosition where, std::string_view text) {
  std::string line = scriptName_;
  line.push_back(':');
  line.append(std::to_string(where.line));
  line.push_back(':');
  line.append(std::to_string(where.column));
  line.append(": error: ");
  line.append(text);
  line.push_back('\n');
  console_.err(line);
  ++errorCount_;
}
