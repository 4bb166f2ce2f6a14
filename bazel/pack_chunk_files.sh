#!/bin/bash
# The action of the chunk_file rule (defs.bzl beside this file), run in the
# exec root: checks that the script reads only the sources the rule declares
# and creates exactly the chunk files it declares, naming each that it does
# not, then packs them with chunkc.
#   pack_chunk_files.sh CHUNKC SCRIPT SOURCE_DIR OUT_DIR [--out FILE]... [--src FILE]...
#                       [--header FILE]
# The files are exec paths; the sources the script names are taken from
# SOURCE_DIR, its chunk files from OUT_DIR. --header also writes the C++
# header of the records (chunkc --header).
set -euo pipefail

chunkc=$1 script=$2 source_dir=$3 out_dir=$4
shift 4
declare -A declared_outs=() declared_srcs=()
header=()
while [ $# -ge 2 ]; do
  case $1 in
    --out) declared_outs[$2]=1 ;;
    --src) declared_srcs[$2]=1 ;;
    --header) header=(--header "$2") ;;
    *) break ;;
  esac
  shift 2
done
if [ $# -ne 0 ]; then
  echo "pack_chunk_files.sh: unexpected argument '$1'" >&2
  exit 2
fi

# PATH with its empty and '.' parts left out and each 'dir/..' taken out, as
# the system finds it when no part is a link: how chunkc names a source
# ('.\art\..\hero.bmp') need not be how Bazel names the file (art/hero.bmp).
normal_path() {
  local part kept=() parts
  IFS=/ read -r -a parts <<<"$1"
  for part in "${parts[@]}"; do
    case $part in
      '' | .) ;;
      ..)
        if [ ${#kept[@]} -gt 0 ] && [ "${kept[-1]}" != .. ]; then
          kept=("${kept[@]:0:${#kept[@]}-1}")
        else
          kept+=(..)
        fi
        ;;
      *) kept+=("$part") ;;
    esac
  done
  local IFS=/
  local joined="${kept[*]}"
  case $1 in /*) joined=/$joined ;; esac
  printf '%s\n' "${joined:-.}"
}

# PATH as the script wrote it (with '/' for '\'), from the folder FOLDER.
from_folder() {
  case $1 in
    "$2"/*) printf '%s\n' "${1#"$2"/}" ;;
    *) printf '%s\n' "$1" ;;
  esac
}

# The listings read the script and open nothing; a script with errors fails here.
inputs=$("$chunkc" --list-inputs --no-warnings --sourcedir "$source_dir" -- "$script")
outputs=$("$chunkc" --list-outputs --no-warnings --outdir "$out_dir" -- "$script")

problems=0
while IFS= read -r listed; do
  [ -n "$listed" ] || continue
  if [ -z "${declared_srcs[$(normal_path "$listed")]+declared}" ]; then
    echo "$script names the source $(from_folder "$listed" "$source_dir"), which srcs does not" \
      "declare: add it to srcs" >&2
    problems=$((problems + 1))
  fi
done <<<"$inputs"

declare -A created=()
while IFS= read -r listed; do
  [ -n "$listed" ] || continue
  created[$(normal_path "$listed")]=1
  if [ -z "${declared_outs[$(normal_path "$listed")]+declared}" ]; then
    echo "$script creates the chunk file $(from_folder "$listed" "$out_dir"), which outs does" \
      "not declare: add it to outs" >&2
    problems=$((problems + 1))
  fi
done <<<"$outputs"
for out in "${!declared_outs[@]}"; do
  if [ -z "${created[$out]+created}" ]; then
    echo "outs declares $(from_folder "$out" "$out_dir"), which $script does not create" >&2
    problems=$((problems + 1))
  fi
done
[ "$problems" -eq 0 ] || exit 1

# What chunkc says of each record is shown only when the run fails;
# warnings and errors (standard error) always.
if ! said=$("$chunkc" --sourcedir "$source_dir" --outdir "$out_dir" "${header[@]}" -- "$script"); then
  printf '%s\n' "$said"
  exit 1
fi
