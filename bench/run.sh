#!/usr/bin/env bash
# Times chunkc against the fastest program that does the same I/O:
#   large   4 sources of 256 MiB, one record each, against cat writing the
#           very same chunk file (magic and record heads as small files,
#           interleaved with the sources);
#   small   20,000 sources of 4 KiB, one record each, against cat of the
#           sources alone;
#   cold    both of these again with the page cache dropped before every
#           run of either side, as a build after a reboot or in a fresh
#           checkout meets them (needs root; skipped otherwise);
#   syscalls the system calls a record of the small corpus costs, warm;
#   script  a script of about 100 MiB with many statements, comments and
#           quotes but few records, against wc -w of the same script;
#   warnings a script of about 16 MiB that draws a warning every 46 bytes,
#           run as usual (the first 20 printed, the rest counted), against
#           chunkc --no-warnings;
#   memory  chunkc's peak resident memory on the large corpus;
#   embed   a pack of 64 MiB inside the program: chunkc and the .incbin
#           source of chunkc_embed_chunk_file against rcc's source of the
#           same files, compiled with g++ -O2 (bench/embed_bench.sh);
#   load    the reader library (chunkfile::Archive) against PhysicsFS (a
#           stored zip of the same files) and GResource (an uncompressed
#           bundle): open a pack of 100,000 records of 1 KiB and look up
#           every id, touching the first byte of each payload, warm and
#           cold; and the open alone of 10,000 records of 256 KiB, cold.
# Prints one line per corpus with the median times and their ratio.
#
#   bench/run.sh [--small] [CHUNKC [CHUNKC_BENCH [LOAD_BENCH]]]
#
# --small uses tiny corpora and a few runs, judges no goal, and takes a few
# seconds: it keeps the benchmarks building and running in CI. CHUNKC,
# CHUNKC_BENCH and LOAD_BENCH default to the programs of the default build
# preset; the second (the Google Benchmark program) and the third (the load
# benchmark, built where PhysicsFS and GIO are found) are run when they exist.
# The corpora live in a temporary folder that is removed at the end.
set -euo pipefail
# wc -w counts words fastest in C.UTF-8 here (faster than in C): the harder
# reference. Where that locale is missing, C.
if locale -a 2>/dev/null | grep -qix 'c.utf-\?8'; then
  export LC_ALL=C.UTF-8
else
  export LC_ALL=C
fi

root="$(cd "$(dirname "$0")/.." && pwd)"
small=0
if [ "${1:-}" = "--small" ]; then
  small=1
  shift
fi
chunkc="$(realpath "${1:-$root/build/default/chunkc}")"
chunkc_bench="${2:-$root/build/default/bench/chunkc_bench}"
load_bench="${3:-$root/build/default/bench/chunkfile_load_bench}"
[ -x "$chunkc" ] || {
  echo "bench: no chunkc at $chunkc; build it first (cmake --workflow --preset test)" >&2
  exit 2
}

missing=()
command -v hyperfine >/dev/null || missing+=(hyperfine)
command -v strace >/dev/null || missing+=(strace)
[ -x /usr/bin/time ] || missing+=(time)
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

if [ $small = 1 ]; then
  large_count=4 large_mib=1 small_count=200 script_mib=1 runs=3
  load_count=2000 load_kib=1 open_count=100 open_kib=256
else
  large_count=4 large_mib=256 small_count=20000 script_mib=100 runs=7
  load_count=100000 load_kib=1 open_count=10000 open_kib=256
fi

echo "chunkc bench ($([ $small = 1 ] && echo small || echo full)), $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) x" \
  "$(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo), $(uname -sr), LC_ALL=$LC_ALL"
echo "times are medians of $runs runs; a ratio is chunkc / reference"
# Dropping the page cache needs root.
cold=0
if [ -w /proc/sys/vm/drop_caches ]; then
  cold=1
else
  echo "cold runs skipped: dropping the page cache needs root"
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/chunkc-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"

# Prints the 4 bytes of a number as unsigned 32-bit little-endian.
le32() {
  printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $(($1 & 255)) $((($1 >> 8) & 255)) \
    $((($1 >> 16) & 255)) $((($1 >> 24) & 255)))"
}

# A text in a zero-filled field of $2 bytes.
field() {
  printf '%s' "$1"
  head -c $(($2 - ${#1})) /dev/zero
}

# Times the reference and chunkc side by side; sets r and c to their medians
# and rs and cs to their spreads (lowest to highest).
# Before every run the outputs are flushed and removed, so that each run
# writes a new file: rewriting a file cut to zero bytes makes ext4 flush it
# on close, and leftover writeback from the run before would slow the next.
# With "cold" as $4 the page cache is then dropped as well.
medians() {
  local reference="$1" candidate="$2" outputs="$3" prepare warmup=1
  prepare="sync $outputs 2>/dev/null; rm -f $outputs"
  if [ "${4:-}" = cold ]; then
    prepare="$prepare; sync; echo 3 >/proc/sys/vm/drop_caches"
    warmup=0
  fi
  hyperfine --style none --warmup $warmup --runs $runs --export-csv times.csv \
    --prepare "$prepare" \
    "$reference" "$candidate" >/dev/null 2>hyperfine.err || {
    cat hyperfine.err >&2
    return 1
  }
  # command,mean,stddev,median,user,system,min,max
  read -r r c rs cs < <(awk -F, 'NR == 2 { r = $4; rs = sprintf("%.3f-%.3f", $7, $8) }
    NR == 3 { c = $4; cs = sprintf("%.3f-%.3f", $7, $8) } END { print r, c, rs, cs }' times.csv)
}

report() {
  local name="$1" reference="$2" r="$3" c="$4" goal="$5"
  local verdict
  verdict="$(awk -v r="$r" -v c="$c" -v g="$goal" -v small=$small 'BEGIN {
    ratio = c / r
    if (small) printf "%.2f", ratio
    else printf "%.2f (goal <= %.2f: %s)", ratio, g, ratio <= g ? "met" : "MISSED"
  }')"
  printf '%-10s chunkc %8.3f s   %-6s %8.3f s   ratio %s\n' "$name" "$c" "$reference" "$r" "$verdict"
  printf '%-10s   (spread: chunkc %s s, %s %s s)\n' "" "$cs" "$reference" "$rs"
}

# --- large: few big sources ---------------------------------------------------
{
  echo "chunk large.chk"
  echo "{"
  for i in $(seq 0 $((large_count - 1))); do
    echo "  picture p$i { file big$i.bin ; }"
  done
  echo "}"
} >large.chs
cat_args=(magic)
printf 'CHNK' >magic
for i in $(seq 0 $((large_count - 1))); do
  head -c $((large_mib << 20)) /dev/urandom >"big$i.bin"
  # Record head and the picture's property image (all zero here).
  {
    field "p$i" 128
    field "big$i.bin" 128
    le32 1
    le32 $(((large_mib << 20) + 148))
    head -c 148 /dev/zero
  } >"head$i"
  cat_args+=("head$i" "big$i.bin")
done
"$chunkc" large.chs >/dev/null
cat "${cat_args[@]}" >reference.chk
cmp -s large.chk reference.chk || {
  echo "bench: chunkc's large.chk differs from the reference bytes" >&2
  exit 1
}
medians "cat ${cat_args[*]} >reference.chk" "$chunkc large.chs >/dev/null" "reference.chk large.chk"
report large cat "$r" "$c" 0.95
if [ $cold = 1 ]; then
  medians "cat ${cat_args[*]} >reference.chk" "$chunkc large.chs >/dev/null" \
    "reference.chk large.chk" cold
  report "large cold" cat "$r" "$c" 0.70
fi

# Peak memory while the large corpus is packed.
peak_kib="$(/usr/bin/time -v "$chunkc" large.chs 2>&1 >/dev/null |
  awk -F': ' '/Maximum resident set size/ { print $2 }')"
script_kib=$(($(stat -c %s large.chs) / 1024))
awk -v p="$peak_kib" -v s="$script_kib" -v small=$small 'BEGIN {
  above = (p - s) / 1024
  printf "memory  peak %.1f MiB on the large corpus, %.1f MiB above the script", p / 1024, above
  if (!small) printf " (goal <= 8 MiB above: %s)", above <= 8 ? "met" : "MISSED"
  printf "\n"
}'
rm -f big*.bin large.chk reference.chk

# --- small: many little sources -----------------------------------------------
mkdir s
head -c $((small_count * 4096)) /dev/urandom | (cd s && split -b 4096 -a 5 -d - f)
{
  echo "chunk small.chk"
  echo "{"
  for f in s/f*; do
    echo "  data ${f#s/} { file s\\${f#s/} ; }"
  done
  echo "}"
} >small.chs
medians "cat s/f* >reference.out" "$chunkc small.chs >/dev/null" "reference.out small.chk"
report small cat "$r" "$c" 0.85
# System calls per record of a warm run, all threads counted, as strace
# counts them.
strace -f -c -o strace.out "$chunkc" small.chs >/dev/null
awk -v n="$small_count" '$NF == "total" {
  printf "syscalls %.2f per small record (%d in all, strace -c, warm; goal <= 4)\n", $4 / n, $4
}' strace.out
rm -f strace.out
if [ $cold = 1 ]; then
  medians "cat s/f* >reference.out" "$chunkc small.chs >/dev/null" "reference.out small.chk" cold
  report "small cold" cat "$r" "$c" 0.25
fi
rm -rf s small.chk reference.out

# --- script: many statements, few records -------------------------------------
# One block of statements, comments and quoted texts that draws no warning;
# it starts no record, so only the last lines of the script save one.
cat >block.chs <<'EOF'
// Sprites of the second level: drawn with light added, magenta transparent.
{
    file "assets\sprites\hero walking left.bmp" ;
    layertype addition ; opacity 0.75 ; colorkey ff00ff ; sysmem ;
    /* the glow layer sits above the scene
       and is kept in system memory */
    layertype light ; mask 00ff00 ; opacity 1.0 ;
{
    file assets\sounds\footsteps.wav ; volume 0.8 ; balance -0.25 ; loop ;
    // notes about the mix that are no keywords, in a comment for chunkc
{ file assets\levels\level2.dat ; // the tile map
EOF
block_bytes=$(stat -c %s block.chs)
repeats=$(((script_mib << 20) / block_bytes))
printf 'xyz' >payload.bin
{
  echo "chunk script.chk {"
  # Doubling keeps this fast: a few dozen cat calls build the whole text
  # out of `repeats` copies of the block.
  cp block.chs unit
  n=$repeats
  while [ $n -gt 0 ]; do
    if [ $((n & 1)) = 1 ]; then cat unit; fi
    n=$((n >> 1))
    if [ $n -gt 0 ]; then
      cat unit unit >unit2
      mv unit2 unit
    fi
  done
  echo "data last { file payload.bin ; }"
  echo "}"
} >script.chs
rm -f unit block.chs
medians "wc -w script.chs >/dev/null" "$chunkc script.chs >/dev/null" script.chk
report script "wc -w" "$r" "$c" 1.00
printf '        (script of %.1f MiB)\n' "$(awk -v s="$(stat -c %s script.chs)" 'BEGIN { print s / 1048576 }')"
rm -f script.chs script.chk

# --- warnings: a warning every 46 bytes, counted past the cap -----------------
# Five mistakes a block: a layer type and a number that are not read whole, a
# misspelt keyword, a glued ';' and a colour key with '#'; no record.
cat >block.chs <<'EOF'
// sprites of the second level, drawn with light added
{ layertype additive ; opacity 0,5 ; colorkey ff00ff ; lop ;
  file assets\sprites\hero.bmp; volume 0.8 ; /* compress */
  /* the glow layer */ mask #00ff00 ; balance -0.25 ; }
EOF
repeats=$(((script_mib * 16 << 20) / 100 / $(stat -c %s block.chs)))
{
  echo "chunk warnings.chk"
  awk -v n="$repeats" '{ b = b $0 "\n" } END { for (i = 0; i < n; i++) printf "%s", b }' block.chs
  echo "}"
} >warnings.chs
rm -f block.chs
medians "$chunkc --no-warnings warnings.chs >/dev/null" "$chunkc warnings.chs >/dev/null 2>&1" \
  warnings.chk
report warnings "--no-warnings" "$r" "$c" 1.50
printf '        (%d warnings in %.1f MiB)\n' $((repeats * 5)) \
  "$(awk -v s="$(stat -c %s warnings.chs)" 'BEGIN { print s / 1048576 }')"

# --- load: the reader library against PhysicsFS and GResource ----------------
# The same files in each system's pack: a chunk file that chunkc packs, a
# stored zip (PhysicsFS) and an uncompressed GResource bundle. Named by
# their ids, which ids.txt lists.
make_packs() {
  local dir="$1" count="$2" kib="$3"
  mkdir -p "$dir/src"
  head -c $((count * kib * 1024)) /dev/urandom | (cd "$dir/src" && split -b $((kib * 1024)) -a 6 -d - f)
  (cd "$dir/src" && ls) >"$dir/ids.txt"
  {
    echo "chunk pack.chk {"
    awk '{ printf "data %s { file src\\%s ; }\n", $1, $1 }' "$dir/ids.txt"
    echo "}"
  } >"$dir/pack.chs"
  (cd "$dir" && "$chunkc" pack.chs >/dev/null)
  # The same file with an index beside it (the reader library writes it).
  mkdir "$dir/indexed"
  ln "$dir/pack.chk" "$dir/indexed/pack.chk"
  "$load_bench" --write-index "$dir/indexed/pack.chk"
  python3 - "$dir" <<'PYTHON'
import os, sys, zipfile
folder = sys.argv[1]
with zipfile.ZipFile(os.path.join(folder, "pack.zip"), "w", zipfile.ZIP_STORED) as pack:
    for name in open(os.path.join(folder, "ids.txt")).read().split():
        pack.write(os.path.join(folder, "src", name), name)
PYTHON
  {
    echo '<?xml version="1.0" encoding="UTF-8"?><gresources><gresource prefix="/pack">'
    awk '{ printf "<file>%s</file>\n", $1 }' "$dir/ids.txt"
    echo '</gresource></gresources>'
  } >"$dir/pack.xml"
  glib-compile-resources --sourcedir="$dir/src" --target="$dir/pack.gresource" "$dir/pack.xml"
  rm -rf "$dir/src"
}

# Runs the load benchmark ($1: options, $2: pack folder) and prints its
# lines; sets t_chunkfile, t_indexed, t_physfs and t_gresource to the
# medians.
load_times() {
  local out
  out="$("$load_bench" $1 "$2" chunkfile chunkfile-indexed chunkfile-c physfs gresource)" ||
    return 1
  printf '%s\n' "$out" | sed 's/^/    /'
  # The total is the second column.
  read -r t_chunkfile t_indexed t_physfs t_gresource < <(printf '%s\n' "$out" |
    awk '$1 == "chunkfile" { c = $2 } $1 == "chunkfile-indexed" { i = $2 }
      $1 == "physfs" { p = $2 } $1 == "gresource" { g = $2 } END { print c, i, p, g }')
}

# The ratio of chunkfile (and of chunkfile with its index) to the faster
# peer, against a goal ("none": the issue sets none, as for a warm open
# alone, where GResource reads nothing but its header).
load_report() {
  local name="$1" goal="$2" label time
  for label in chunkfile indexed; do
    time=$t_chunkfile
    [ $label = indexed ] && time=$t_indexed
    awk -v c="$time" -v p="$t_physfs" -v g="$t_gresource" -v goal="$goal" -v small=$small \
      -v name="$name" -v label="$label" 'BEGIN {
      peer = p < g ? p : g
      printf "%-10s %-9s %.3f ms, faster peer (%s) %.3f ms: ", name, label, c,
        p < g ? "physfs" : "gresource", peer
      if (peer <= 0) {
        printf "no ratio (the peer took no measurable time)"
      } else {
        ratio = c / peer
        printf "ratio %.2f", ratio
        if (!small && goal != "none") {
          printf " (goal <= %.2f: %s)", goal, ratio <= goal + 0 ? "met" : "MISSED"
        }
      }
      printf "\n"
    }'
  done
}

if [ -x "$load_bench" ] && command -v glib-compile-resources >/dev/null &&
  command -v python3 >/dev/null; then
  make_packs load $load_count $load_kib
  echo "load: $load_count records of $load_kib KiB ($(du -m load/pack.chk | cut -f1) MiB)," \
    "open and look up every id; medians of $runs runs (spread), heap held by the open pack"
  load_times "--runs $runs" load
  load_report "load" 0.50
  if [ $cold = 1 ]; then
    load_times "--cold --runs $runs" load
    load_report "load cold" 1.00
  fi
  rm -rf load
  make_packs open $open_count $open_kib
  echo "open: $open_count records of $open_kib KiB ($(du -m open/pack.chk | cut -f1) MiB), the open alone"
  load_times "--open-only --runs $runs" open
  load_report "open" none
  if [ $cold = 1 ]; then
    load_times "--cold --open-only --runs $runs" open
    load_report "open cold" 1.00
  fi
  rm -rf open
else
  echo "load: skipped: needs $load_bench (built where PhysicsFS and GIO are found)," \
    "glib-compile-resources and python3"
fi

# --- embed: the pack inside the program, against Qt's rcc ---------------------
if [ $small = 1 ]; then
  "$root/bench/embed_bench.sh" --small "$chunkc"
else
  "$root/bench/embed_bench.sh" "$chunkc"
fi

# --- the script reader and statement dispatch in bytes per second -------------
if [ -x "$chunkc_bench" ]; then
  if [ $small = 1 ]; then
    "$chunkc_bench" --benchmark_min_time=0.01
  else
    "$chunkc_bench"
  fi
fi
