/*
 * Maps script keywords to their handlers through one fixed table. findStatement matches a token
 * against it without regard to ASCII case, and statementTable hands the whole table to callers.
 * Every keyword is lowercase, so only the token is folded.
 */
#include "compiler/statements.h"

namespace {

void nothing(Compilation& /*c*/, std::string_view /*arg*/) {}

// The keywords are all distinct, so at most one entry can match and order affects only how soon
// the scan stops.
constexpr Statement kStatements[] = {
    {"chunk", true, chunkStatement},         {"{", false, nothing},
    {"}", false, closeBraceStatement},       {";", false, nothing},
    {"picture", true, pictureStatement},     {"file", true, fileStatement},
    {"layertype", true, layerTypeStatement}, {"opacity", true, opacityStatement},
    {"colorkey", true, colorKeyStatement},   {"sysmem", false, sysMemStatement},
    {"mask", true, colorKeyStatement},  // the same field and flag as colorkey
    {"wave", true, waveStatement},           {"volume", true, volumeStatement},
    {"balance", true, balanceStatement},     {"loop", false, loopStatement},
    {"data", true, dataStatement},
};

constexpr unsigned char foldAscii(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

}  // namespace

std::span<const Statement> statementTable() {
  return kStatements;
}

// `lowerCase` is compared as it is, so it must already be lowercase: "Chunk" equals "chunk" but
// not "Chunk".
bool equalsFoldingAscii(std::string_view text, std::string_view lowerCase) {
  if (text.size() != lowerCase.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (foldAscii(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(lowerCase[i]))
      return false;
  }
  return true;
}

const Statement* findStatement(std::string_view token) {
  if (token.empty()) return nullptr;
  // Most tokens are no keyword: the first byte turns nearly all of them away.
  const unsigned char first = foldAscii(static_cast<unsigned char>(token[0]));
  // Punctuation keywords such as "{" pass through foldAscii unchanged, so they match only
  // themselves.
  for (const Statement& statement : kStatements) {
    if (static_cast<unsigned char>(statement.keyword[0]) == first &&
        equalsFoldingAscii(token, statement.keyword))
      return &statement;
  }
  return nullptr;
}
