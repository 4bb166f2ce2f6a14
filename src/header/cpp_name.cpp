/*
 * Turns names from a chunk file into C++ identifiers in fixed steps. cppName replaces
 * non-identifier bytes and collapses runs of '_', puts 'n' in front where the start is not a
 * letter, and then adds '_' after reserved or macro words. numberedName appends a number to an
 * already mapped name without producing a double underscore. Both work on ASCII bytes alone, so a
 * UTF-8 letter becomes '_' just like punctuation.
 */
#include "header/cpp_name.h"

#include <algorithm>
#include <iterator>

namespace {

// C++20's keywords and alternative tokens, the identifiers with a special
// meaning where a name could stand, and words that system headers define
// as object-like macros (GCC's linux and unix in GNU modes, the C
// library's, and windows.h's and its companions').
constexpr std::string_view kAvoided[] = {"alignas",       "alignof",      "and",
                                         "and_eq",        "asm",          "auto",
                                         "bitand",        "bitor",        "bool",
                                         "break",         "case",         "catch",
                                         "char",          "char8_t",      "char16_t",
                                         "char32_t",      "class",        "compl",
                                         "concept",       "const",        "consteval",
                                         "constexpr",     "constinit",    "const_cast",
                                         "continue",      "co_await",     "co_return",
                                         "co_yield",      "decltype",     "default",
                                         "delete",        "do",           "double",
                                         "dynamic_cast",  "else",         "enum",
                                         "explicit",      "export",       "extern",
                                         "false",         "float",        "for",
                                         "friend",        "goto",         "if",
                                         "inline",        "int",          "long",
                                         "mutable",       "namespace",    "new",
                                         "noexcept",      "not",          "not_eq",
                                         "nullptr",       "operator",     "or",
                                         "or_eq",         "private",      "protected",
                                         "public",        "register",     "reinterpret_cast",
                                         "requires",      "return",       "short",
                                         "signed",        "sizeof",       "static",
                                         "static_assert", "static_cast",  "struct",
                                         "switch",        "template",     "this",
                                         "thread_local",  "throw",        "true",
                                         "try",           "typedef",      "typeid",
                                         "typename",      "union",        "unsigned",
                                         "using",         "virtual",      "void",
                                         "volatile",      "wchar_t",      "while",
                                         "xor",           "xor_eq",       "final",
                                         "override",      "import",       "module",
                                         "linux",         "unix",         "i386",
                                         "NULL",          "EOF",          "errno",
                                         "assert",        "offsetof",     "stdin",
                                         "stdout",        "stderr",       "BUFSIZ",
                                         "FILENAME_MAX",  "EXIT_SUCCESS", "EXIT_FAILURE",
                                         "RAND_MAX",      "SEEK_SET",     "SEEK_CUR",
                                         "SEEK_END",      "CHAR_BIT",     "TRUE",
                                         "FALSE",         "ERROR",        "IN",
                                         "OUT",           "OPTIONAL",     "CONST",
                                         "VOID",          "interface",    "small",
                                         "hyper",         "near",         "far",
                                         "pascal",        "cdecl"};

// Names the header refers to from the top level.
constexpr std::string_view kTopLevelAvoided[] = {"chunkfile", "std"};

// ASCII only, unlike std::isalnum, so the result does not depend on the locale; every byte from
// 0x80 up is rejected.
bool isIdentifierByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The search is linear, exact and case-sensitive: "class" is avoided, but "Class" is not.
template <std::size_t N>
bool contains(const std::string_view (&words)[N], std::string_view word) {
  return std::find(std::begin(words), std::end(words), word) != std::end(words);
}

}  // namespace

std::string cppName(std::string_view name, bool topLevel) {
  std::string mapped;
  // For example, "my-hero 2" gives "my_hero_2", and "héro" gives "h_ro" because both bytes of é
  // fall into one run.
  for (const char c : name) {
    const char kept = isIdentifierByte(c) ? c : '_';
    // Checking the last byte of the mapped text collapses runs made of real underscores and of
    // replaced bytes alike: "a__b" and "a-.b" both give "a_b".
    if (kept == '_' && !mapped.empty() && mapped.back() == '_') continue;
    mapped.push_back(kept);
  }
  // The test runs after collapsing: "__x" has become "_x" and now becomes "n_x"; "" becomes "n"
  // and "2d" becomes "n2d".
  if (mapped.empty() || mapped.front() == '_' || (mapped.front() >= '0' && mapped.front() <= '9'))
    mapped.insert(0, "n");
  // The lists are checked against the finished name, after any 'n' prefix. "std" gets its '_' only
  // when topLevel is set, so a "std" inside a namespace stays as it is.
  if (contains(kAvoided, mapped) || (topLevel && contains(kTopLevelAvoided, mapped)))
    mapped.push_back('_');
  return mapped;
}

// A name that already ends in '_' (a keyword made into "class_", or "a-" mapped to "a_") gets no
// second one, which would form the reserved "__": "a_" with 3 gives "a_3".
std::string numberedName(const std::string& name, unsigned number) {
  return name + (name.ends_with('_') ? "" : "_") + std::to_string(number);
}
