#!/usr/bin/env bash
# The build time of a pack inside the program: chunkc packing a folder of
# files and its chunk file embedded by chunkc_embed_chunk_file (the
# assembler's .incbin, the source that function writes, compiled with
# g++ -O2), against Qt's rcc writing its C++ source of the same files with
# -no-compress and g++ -O2 compiling it. Also each compile alone, and each
# compile's peak memory. Goal: the whole at least 20 times faster.
#
#   bench/embed_bench.sh [--small] [CHUNKC]
#
# --small: a pack of 256 KiB and few runs, judging no goal (CI). Full:
# 64 MiB, 256 files of 256 KiB of random bytes (which neither side can
# shrink). Each side's packing (chunkc; rcc writing its source) and the
# compile of its embedding source are timed apart, and the two medians
# added. CHUNKC defaults to the default build preset's.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
small=0
if [ "${1:-}" = "--small" ]; then
  small=1
  shift
fi
chunkc="$(realpath "${1:-$root/build/default/chunkc}")"
[ -x "$chunkc" ] || {
  echo "embed bench: no chunkc at $chunkc; build it first" >&2
  exit 2
}
rcc=/usr/lib/qt5/bin/rcc
missing=()
[ -x "$rcc" ] || missing+=(qtbase5-dev-tools)
[ -x /usr/bin/time ] || missing+=(time)
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" \
    >/dev/null
fi

if [ $small = 1 ]; then
  kib=256 chunkc_runs=3 rcc_runs=1 size_text="256 KiB"
else
  kib=$((64 << 10)) chunkc_runs=7 rcc_runs=3 size_text="64 MiB"
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/chunkc-embed-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"

# The files, and each side's description of them: chunkc's script (from
# its own --scan) and rcc's .qrc.
mkdir files
head -c $((kib << 10)) /dev/urandom | (cd files && split -b $((256 << 10)) -a 4 -d - f)
"$chunkc" --scan files --scan-chunk assets.chk --scan-output assets.chs
{
  echo '<RCC><qresource prefix="/">'
  for f in files/*; do echo "<file>$f</file>"; done
  echo '</qresource></RCC>'
} >assets.qrc
"$chunkc" assets.chs >/dev/null

# The source chunkc_embed_chunk_file writes, from a project that uses it.
mkdir project
cat >project/CMakeLists.txt <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(embed_bench LANGUAGES CXX)
include("$root/cmake/chunkcEmbed.cmake")
add_library(pack STATIC)
chunkc_embed_chunk_file(TARGET pack CHUNK_FILE "$work/assets.chk" NAME assets METHOD INCBIN)
CMAKE
cmake -S project -B project/build -G Ninja -DCMAKE_CXX_COMPILER=g++ >/dev/null
cp project/build/chunkc_embedded/pack/assets.cpp incbin.cpp
"$rcc" -no-compress assets.qrc -o qrc_assets.cpp

# The object holds the chunk file's very bytes.
g++ -O2 -c incbin.cpp -o incbin.o
objcopy -O binary --only-section=.rodata.chunkc_embedded_assets incbin.o section.bin
cmp -s -n "$(stat -c %s assets.chk)" section.bin assets.chk || {
  echo "embed bench: the object's section does not hold assets.chk" >&2
  exit 1
}

echo "embed: a pack of $size_text ($(find files -type f | wc -l) files) inside the program," \
  "g++ $(g++ -dumpfullversion), rcc $("$rcc" --version | awk '{ print $2 }');" \
  "medians of $chunkc_runs (chunkc) and $rcc_runs (rcc) runs, wall and CPU (user + system)"

# Runs the command $1 $2 times; prints the median wall and CPU times in
# seconds and the highest peak resident memory in MiB.
measure() {
  local command="$1" runs="$2" i wall cpu peak
  : >times.txt
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -f '%e %U %S %M' -o time.out bash -c "$command" >/dev/null
    cat time.out >>times.txt
  done
  wall=$(awk '{ print $1 }' times.txt | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  cpu=$(awk '{ print $2 + $3 }' times.txt | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  peak=$(awk '$4 > p { p = $4 } END { printf "%.0f", p / 1024 }' times.txt)
  echo "$wall $cpu $peak"
}

read -r chunkc_pack chunkc_pack_cpu _ < <(measure "$chunkc assets.chs" $chunkc_runs)
read -r chunkc_compile chunkc_compile_cpu chunkc_peak < <(measure \
  "g++ -O2 -c incbin.cpp -o incbin.o" $chunkc_runs)
read -r rcc_pack rcc_pack_cpu _ < <(measure "$rcc -no-compress assets.qrc -o qrc_assets.cpp" \
  $chunkc_runs)
read -r rcc_compile rcc_compile_cpu rcc_peak < <(measure "g++ -O2 -c qrc_assets.cpp -o qrc.o" \
  $rcc_runs)

awk -v small=$small -v cp="$chunkc_pack" -v cpc="$chunkc_pack_cpu" -v cc="$chunkc_compile" \
  -v ccc="$chunkc_compile_cpu" -v rp="$rcc_pack" -v rpc="$rcc_pack_cpu" -v rc="$rcc_compile" \
  -v rcc="$rcc_compile_cpu" -v cm="$chunkc_peak" -v rm="$rcc_peak" 'BEGIN {
  chunkc = cp + cc
  qt = rp + rc
  whole = qt / chunkc
  printf "embed      pack + compile: chunkc %.3f s (%.3f + %.3f), rcc %.3f s (%.3f + %.3f): ",
    chunkc, cp, cc, qt, rp, rc
  printf "%.1fx faster", whole
  if (!small) printf " (goal >= 20x: %s)", (whole >= 20 ? "met" : "MISSED")
  printf "\nembed      in CPU time: chunkc %.3f s, rcc %.3f s: ", cpc + ccc, rpc + rcc
  if (cpc + ccc > 0) printf "%.1fx\n", (rpc + rcc) / (cpc + ccc)
  else printf "no ratio (chunkc took less than the 10 ms that time measures)\n"
  printf "embed      the compile alone: .incbin %.3f s, rcc source %.3f s: %.1fx;", cc, rc, rc / cc
  printf " peak memory %d MiB against %d MiB\n", cm, rm
}'
