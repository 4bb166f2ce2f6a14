/*
 * Formats and counts the run's messages. Each error or warning is turned into one escaped line by
 * lineFor. It is printed while the shown count is under the cap, and only counted after that, so
 * reportHidden can sum up what was left out. The LazyText overloads check the cap before building
 * any text. In AsErrors mode a warning goes through errorAt, so it counts as an error as well.
 */
#include "compiler/diagnostics.h"

#include "console/counted.h"

namespace {

// Appends `text` so that it stays on one line: names from the script may
// hold line breaks and other control bytes (a quoted token can), which are
// written as escapes. Every other byte, the backslash included, is kept.
void appendOneLine(std::string& line, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x20 up, except DEL, are copied as they are, including bytes above 0x7f.
    if (byte >= 0x20 && byte != 0x7f) {
      line.push_back(c);
    } else if (c == '\n') {
      line.append("\\n");
    } else if (c == '\r') {
      line.append("\\r");
    } else if (c == '\t') {
      line.append("\\t");
    } else {
      line.append("\\x");
      // Two hex digits per byte: 0x1b gives kHex[1] and kHex[11], so it is written as \x1b.
      line.push_back(kHex[byte >> 4]);
      line.push_back(kHex[byte & 0xf]);
    }
  }
}

}  // namespace

std::string oneLine(std::string_view text) {
  std::string line;
  appendOneLine(line, text);
  return line;
}

SourcePosition Diagnostics::positionOf(std::size_t offset) const {
  return script_ == nullptr ? SourcePosition{} : script_->positionAt(offset);
}

std::string Diagnostics::placeOf(std::size_t offset) const {
  const SourcePosition where = positionOf(offset);
  return std::to_string(where.line) + ":" + std::to_string(where.column);
}

void Diagnostics::error(std::string_view text) {
  errorAt(ScriptReader::kNoOffset, text);
}

void Diagnostics::errorAt(std::size_t offset, std::string_view text) {
  // The first error is kept past the cap too: a run that keeps its chunk
  // files names it in its note.
  if (full() && errorCount_ != 0) {
    hideError();
    return;
  }
  const std::string line = lineFor(positionOf(offset), "error", text);
  // Stored without its trailing '\n', and before the cap check, so the first error is kept even
  // when warnings have already filled the cap.
  if (errorCount_ == 0) firstError_ = line.substr(0, line.size() - 1);
  if (full()) {
    hideError();
    return;
  }
  ++errorCount_;
  ++shown_;
  console_.err(line);
}

void Diagnostics::warning(std::string_view text) {
  warningAt(ScriptReader::kNoOffset, text);
}

void Diagnostics::warningAt(std::size_t offset, std::string_view text) {
  if (warnings_ == WarningMode::Hide) return;
  if (warnings_ == WarningMode::AsErrors) {
    // Counted here as a warning; errorAt then counts it again as an error and applies the cap.
    ++warningCount_;
    errorAt(offset, text);
  } else if (full()) {
    hideWarning();
  } else {
    ++warningCount_;
    ++shown_;
    console_.err(lineFor(positionOf(offset), "warning", text));
  }
}

void Diagnostics::warningAt(std::size_t offset, LazyText text) {
  if (warnings_ == WarningMode::Hide) return;
  // A warning-as-error with no error yet must build its text, since errorAt keeps the first error
  // even past the cap.
  const bool isFirstError = warnings_ == WarningMode::AsErrors && errorCount_ == 0;
  if (full() && !isFirstError) {
    hideWarning();
    return;
  }
  warningAt(offset, std::string_view(text()));
}

void Diagnostics::errorAt(std::size_t offset, LazyText text) {
  if (full() && errorCount_ != 0) {
    hideError();
    return;
  }
  errorAt(offset, std::string_view(text()));
}

void Diagnostics::note(std::string_view text) {
  console_.err(lineFor({}, "note", text));
}

void Diagnostics::hideError() {
  ++errorCount_;
  ++hiddenErrors_;
}

void Diagnostics::hideWarning() {
  ++warningCount_;
  if (warnings_ == WarningMode::AsErrors) {
    hideError();
  } else {
    ++hiddenWarnings_;
  }
}

void Diagnostics::reportHidden() {
  if (hiddenErrors_ == 0 && hiddenWarnings_ == 0) return;
  std::string text;
  if (hiddenErrors_ != 0) text = counted(hiddenErrors_, "more error", "more errors");
  if (hiddenErrors_ != 0 && hiddenWarnings_ != 0) text += " and ";
  if (hiddenWarnings_ != 0) text += counted(hiddenWarnings_, "more warning", "more warnings");
  note(text + " not shown (--max-messages 0 shows all)");
  // Cleared once printed, so a later call prints nothing unless more were hidden in the meantime.
  hiddenErrors_ = 0;
  hiddenWarnings_ = 0;
}

std::string Diagnostics::lineFor(SourcePosition where, std::string_view severity,
                                 std::string_view text) const {
  std::string line;
  if (where.line == 0) {
    line = "chunkc";
  } else {
    appendOneLine(line, scriptName_);
    line.push_back(':');
    line.append(std::to_string(where.line));
    line.push_back(':');
    line.append(std::to_string(where.column));
  }
  line.append(": ");
  line.append(severity);
  line.append(": ");
  appendOneLine(line, text);
  line.push_back('\n');
  return line;
}
