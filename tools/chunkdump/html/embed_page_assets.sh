#!/usr/bin/env bash
# Writes OUTPUT, a C++ source that defines pageScript() and pageStyle() (see
# page_assets.h) as the exact bytes of SCRIPT and STYLE: the Bazel build's
# twin of embed_page_assets.cmake, which the CMake build runs.
#   embed_page_assets.sh page.js page.css page_assets.cpp
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: embed_page_assets.sh SCRIPT STYLE OUTPUT" >&2
  exit 2
fi
script=$1 style=$2 output=$3

# The bytes as a character array, twelve a line: '\x22','\x75',...
byte_array() {
  if [ ! -s "$1" ]; then
    echo "$1 is empty" >&2
    exit 1
  fi
  od -An -v -tx1 "$1" |
    awk -v q="'" '{ for (i = 1; i <= NF; i++) printf "%s%s\\x%s%s,", (n++ % 12 ? "" : "\n    "), q, $i, q }'
}

{
  echo "// Made by embed_page_assets.sh from ${script##*/} and ${style##*/}: edit those."
  echo '#include "html/page_assets.h"'
  echo
  echo 'namespace {'
  echo
  echo "constexpr char kScript[] = {$(byte_array "$script")};"
  echo "constexpr char kStyle[] = {$(byte_array "$style")};"
  echo
  echo '}  // namespace'
  echo
  echo 'std::string_view pageScript() {'
  echo '  return {kScript, sizeof kScript};'
  echo '}'
  echo
  echo 'std::string_view pageStyle() {'
  echo '  return {kStyle, sizeof kStyle};'
  echo '}'
} >"$output"
