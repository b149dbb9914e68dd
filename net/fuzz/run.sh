#!/usr/bin/env bash
# Builds the realtime protocol decoder's libFuzzer target with clang and runs it.
#   net/fuzz/run.sh [--seconds N] [--out DIR] [--jobs J] [extra libFuzzer flags...]
# --seconds: how long to fuzz (default 600; the test run uses a few seconds). --out: where the
# binary, the growing corpus and any crash files go (default /tmp/duelvane-fuzz). --jobs: parallel
# fuzzing processes for long runs (default 1). A finding leaves crash-* files in DIR and exits
# non-zero; rerun one with: DIR/decoder_fuzz DIR/crash-<hash>.
# Exits 77 (a skip for ctest) when clang or its libFuzzer runtime is missing: on Debian,
# apt-get install clang libclang-rt-14-dev.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds=600
out=/tmp/duelvane-fuzz
jobs=1
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    *) extra+=("$1"); shift ;;
  esac
done
cxx="${FUZZ_CXX:-clang++}"
if ! command -v "$cxx" >/dev/null; then
  echo "decoder fuzzing skipped: $cxx is not installed (apt-get install clang libclang-rt-14-dev)"
  exit 77
fi
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
    "$cxx" -x c++ -fsanitize=fuzzer -o /dev/null - 2>/dev/null; then
  echo "decoder fuzzing skipped: $cxx has no libFuzzer runtime (apt-get install libclang-rt-14-dev)"
  exit 77
fi
mkdir -p "$out/corpus"
bin="$out/decoder_fuzz"
sources=("$root/net/fuzz/decoder_fuzz.cpp" "$root/net/codec.cpp" "$root/net/protocol.cpp")
stale=0
[ -x "$bin" ] || stale=1
for s in "${sources[@]}" "$root/net/codec.h" "$root/net/protocol.h" "$root/net/value.h"; do
  [ "$stale" = 1 ] || [ "$s" -nt "$bin" ] && stale=1
done
if [ "$stale" = 1 ]; then
  "$cxx" -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -DMSGPACK_NO_BOOST -I"$root" "${sources[@]}" -o "$bin.new"
  mv "$bin.new" "$bin"
fi
cp -n "$root"/net/fuzz/seeds/* "$out/corpus/" 2>/dev/null || true
cd "$out"
args=(-max_total_time="$seconds" -max_len=20000 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1)
if [ "$jobs" -gt 1 ]; then
  args+=(-jobs="$jobs" -workers="$jobs")
fi
exec "$bin" "${args[@]}" "${extra[@]}" "$out/corpus"
