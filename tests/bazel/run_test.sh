#!/usr/bin/env bash
# chunkc's Bazel rules end to end, with real Bazel and a real HTTP cache:
#  1. builds this workspace (its assets, a game that loads them, chunkdump and
#     the project's example, all through local_repository) in the sandbox,
#     with an empty HTTP cache (nginx with WebDAV PUT) on loopback, and runs
#     the game; chunk_file must run in the linux sandbox, the chunk files and
#     chunkdump's page must be byte-identical to what the CMake-built chunkc
#     and chunkdump make, no action may name a path of this machine, and a
#     target whose script names an undeclared source (or chunk file) must
#     fail with a message naming it;
#  2. builds it again after `bazel clean --expunge`, and 3. in a second
#     output base: every action, chunk_file's too, must be a remote cache hit,
#     and the chunk files must still be the same bytes.
#
#   run_test.sh CHUNKC CHUNKDUMP WORK_DIR
# CHUNKC and CHUNKDUMP are the CMake-built programs. Exits 77 (skipped)
# where bazel, nginx or python3 is missing, unless CI is set.
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: run_test.sh CHUNKC CHUNKDUMP WORK_DIR" >&2
  exit 2
fi
cmake_chunkc=$1 cmake_chunkdump=$2 work=$3
workspace=$(cd "$(dirname "$0")" && pwd)
project=$(cd "$workspace/../.." && pwd)

nginx=$(command -v nginx || echo /usr/sbin/nginx)
for tool in bazel "$nginx" python3; do
  if ! command -v "$tool" >/dev/null; then
    if [ -n "${CI:-}" ]; then
      echo "FAILED: ${tool##*/} not found, and CI runs this test: .ci/run installs it" >&2
      exit 1
    fi
    echo "SKIPPED: ${tool##*/} not found (apt-get install bazel-bootstrap nginx-light)"
    exit 77
  fi
done

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# Bazel leaves its outputs read-only.
if [ -e "$work" ]; then
  chmod -R u+w "$work"
  rm -rf "$work"
fi
mkdir -p "$work/nginx/cache" "$work/nginx/temp" "$work/cmake" "$work/logs"

output_bases=()
nginx_pid=
cleanup() {
  local base
  for base in "${output_bases[@]}"; do
    bazel_at "$base" shutdown || true
  done
  if [ -n "$nginx_pid" ]; then
    kill "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Bazel in this workspace with OUTPUT_BASE; the server stops by itself if
# this script is killed before it can stop it.
bazel_at() {
  local base=$1
  shift
  (cd "$workspace" && bazel --nohome_rc --output_user_root="$work/bazel" --output_base="$base" \
    --max_idle_secs=300 "$@")
}

# The HTTP cache: nginx on a free loopback port, storing what is PUT under
# cache/; its worker runs as this user, who owns the folders.
start_nginx() {
  for _ in 1 2 3; do
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    {
      echo "daemon off;"
      echo "worker_processes 1;"
      [ "$(id -u)" -ne 0 ] || echo "user root;"
      echo "pid $work/nginx/nginx.pid;"
      echo "events { worker_connections 64; }"
      echo "http {"
      echo "  access_log $work/nginx/access.log;"
      for temp in client_body proxy fastcgi uwsgi scgi; do
        echo "  ${temp}_temp_path $work/nginx/temp/$temp;"
      done
      echo "  server {"
      echo "    listen 127.0.0.1:$port;"
      echo "    location / {"
      echo "      root $work/nginx/cache;"
      echo "      dav_methods PUT;"
      echo "      create_full_put_path on;"
      echo "      client_max_body_size 0;"
      echo "    }"
      echo "  }"
      echo "}"
    } >"$work/nginx/nginx.conf"
    rm -f "$work/nginx/nginx.pid"
    "$nginx" -p "$work/nginx" -e "$work/nginx/error.log" -c "$work/nginx/nginx.conf" &
    nginx_pid=$!
    # nginx writes its pid file once it listens; it exits when the port was taken meanwhile.
    for _ in $(seq 100); do
      [ ! -s "$work/nginx/nginx.pid" ] || return 0
      kill -0 "$nginx_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
    nginx_pid=
  done
  cat "$work/nginx/error.log" >&2
  fail "nginx did not start"
}

# One line per spawn of an execution log: MNEMONIC RUNNER FIRST-OUTPUT, the
# runner with '_' for ' ' ("remote_cache_hit", "linux-sandbox").
spawns() {
  python3 - "$1" <<'EOF'
import json
import sys

text = open(sys.argv[1], encoding="utf-8").read()
decoder = json.JSONDecoder()
at = 0
while True:
    while at < len(text) and text[at].isspace():
        at += 1
    if at == len(text):
        break
    spawn, at = decoder.raw_decode(text, at)
    outputs = spawn.get("listedOutputs") or ["-"]
    print(spawn.get("mnemonic", "-"), spawn.get("runner", "-").replace(" ", "_"), outputs[0])
EOF
}

chunk_file_targets=(//:assets @chunkc//examples:game)
targets=("${chunk_file_targets[@]}" //:game @chunkc//:chunkdump)

# Builds the targets with OUTPUT_BASE, its execution log to LOG.
build() {
  local base=$1 log=$2
  output_bases+=("$base")
  bazel_at "$base" build --symlink_prefix=/ --jobs=2 --local_cpu_resources=2 \
    --spawn_strategy=linux-sandbox --remote_cache="http://127.0.0.1:$port" \
    --execution_log_json_file="$log" "${targets[@]}"
}

# The chunk files made by the CMake-built chunkc from the same scripts.
"$cmake_chunkc" --sourcedir "$workspace" --outdir "$work/cmake" "$workspace/assets.chs" >/dev/null
"$cmake_chunkc" --sourcedir "$project/examples" --outdir "$work/cmake" \
  "$project/examples/game.chs" >/dev/null

# Both chunk files, as Bazel made them in OUTPUT_BASE, hold the CMake build's bytes.
expect_cmake_bytes() {
  local bin
  bin=$(bazel_at "$1" info --symlink_prefix=/ bazel-bin)
  cmp "$bin/assets.chk" "$work/cmake/assets.chk" ||
    fail "assets.chk from Bazel differs from the CMake-built chunkc's"
  cmp "$bin/external/chunkc/examples/game.chk" "$work/cmake/game.chk" ||
    fail "examples/game.chk from Bazel differs from the CMake-built chunkc's"
}

start_nginx
echo "HTTP cache on 127.0.0.1:$port"

# 1. A cold build with an empty cache: chunk_file runs in the sandbox.
first=$work/bazel/first
started=$SECONDS
build "$first" "$work/logs/cold.json"
echo "cold build: $((SECONDS - started)) s"
spawns "$work/logs/cold.json" >"$work/logs/cold.txt"
sandboxed=$(grep -c '^ChunkFile linux-sandbox ' "$work/logs/cold.txt" || true)
[ "$sandboxed" -eq ${#chunk_file_targets[@]} ] ||
  fail "expected ${#chunk_file_targets[@]} ChunkFile actions in the linux sandbox:" \
    "$(cat "$work/logs/cold.txt")"
expect_cmake_bytes "$first"
# Nothing of this machine's paths is in an action's key, as another machine
# would have other paths.
! grep -l -F -e "$project" -e "$work" "$work/logs/cold.json" ||
  fail "an action's command line or environment names the checkout or the output base"

played=$(bazel_at "$first" run --symlink_prefix=/ --jobs=2 --local_cpu_resources=2 \
  --spawn_strategy=linux-sandbox --remote_cache="http://127.0.0.1:$port" //:game)
expected_play=$'hero 1 hero sprite\njump 2 jump sound\nlevel1 0 level one'
[ "$played" = "$expected_play" ] || fail "the game read: $played"

# chunkdump from Bazel embeds the same page, and has the same version, as CMake's.
bin=$(bazel_at "$first" info --symlink_prefix=/ bazel-bin)
"$bin/external/chunkc/chunkdump" --html -o "$work/bazel.html" "$work/cmake/game.chk"
"$cmake_chunkdump" --html -o "$work/cmake.html" "$work/cmake/game.chk"
cmp "$work/bazel.html" "$work/cmake.html" || fail "chunkdump --html differs between the builds"
[ "$("$bin/external/chunkc/chunkdump" --version)" = "$("$cmake_chunkdump" --version)" ] ||
  fail "the builds' versions differ: CHUNKC_VERSION in bazel/chunkc_build.bzl is not CMake's"

# A source or a chunk file the rule does not declare fails the build, by name.
expect_build_failure() {
  local target=$1 message=$2 said
  if said=$(bazel_at "$first" build --symlink_prefix=/ --spawn_strategy=linux-sandbox \
    "$target" 2>&1); then
    fail "$target built"
  fi
  grep -qF "$message" <<<"$said" || fail "$target did not say '$message':"$'\n'"$said"
}
expect_build_failure //:undeclared \
  "undeclared.chs names the source levels/level2.dat, which srcs does not declare"
expect_build_failure //:misnamed \
  "assets.chs creates the chunk file assets.chk, which outs does not declare"
expect_build_failure //:misnamed "outs declares other.chk, which assets.chs does not create"

# Every action of a build from nothing local is a remote cache hit.
expect_all_cache_hits() {
  local listing=$1 hits
  ! grep -v ' remote_cache_hit ' "$listing" ||
    fail "the actions above were not remote cache hits"
  hits=$(grep -c '^ChunkFile remote_cache_hit ' "$listing" || true)
  [ "$hits" -eq ${#chunk_file_targets[@]} ] ||
    fail "expected ${#chunk_file_targets[@]} ChunkFile cache hits:"$'\n'"$(cat "$listing")"
  echo "$(wc -l <"$listing") actions, all remote cache hits"
}

# 2. The same output base, expunged.
bazel_at "$first" clean --expunge
started=$SECONDS
build "$first" "$work/logs/expunged.json"
echo "build after clean --expunge: $((SECONDS - started)) s"
spawns "$work/logs/expunged.json" >"$work/logs/expunged.txt"
expect_all_cache_hits "$work/logs/expunged.txt"
expect_cmake_bytes "$first"
bazel_at "$first" shutdown

# 3. A second output base, as on another machine.
second=$work/bazel/second
started=$SECONDS
build "$second" "$work/logs/second.json"
echo "build in a second output base: $((SECONDS - started)) s"
spawns "$work/logs/second.json" >"$work/logs/second.txt"
expect_all_cache_hits "$work/logs/second.txt"
expect_cmake_bytes "$second"

echo "PASSED: sandboxed, byte-identical to CMake's, remote cache hits after clean --expunge" \
  "and in a second output base"
