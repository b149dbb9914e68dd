#!/usr/bin/env bash
# Builds the form parser's libFuzzer target with clang and runs it.
#   server/http/fuzz/run.sh [--seconds N] [--out DIR] [extra libFuzzer flags...]
# --seconds: how long to fuzz (default 600; the test run uses a few seconds). --out: where the
# binary, the corpus and any crash files go (default /tmp/duelvane-form-fuzz). A finding leaves
# crash-* files in DIR and exits non-zero. Exits 77 (a skip for ctest) without clang's libFuzzer.
set -euo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
seconds=600
out=/tmp/duelvane-form-fuzz
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    *) extra+=("$1"); shift ;;
  esac
done
cxx="${FUZZ_CXX:-clang++}"
if ! command -v "$cxx" >/dev/null ||
    ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
      "$cxx" -x c++ -fsanitize=fuzzer -o /dev/null - 2>/dev/null; then
  echo "form fuzzing skipped: no clang with libFuzzer (apt-get install clang libclang-rt-14-dev)"
  exit 77
fi
mkdir -p "$out/corpus"
bin="$out/form_fuzz"
"$cxx" -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" "$root/server/http/fuzz/form_fuzz.cpp" "$root/server/http/form.cpp" -o "$bin"
printf 'employee_id=E1001' >"$out/corpus/seed-login"
printf 'leader_board_type=2&user_id=101&score=75&score=0' >"$out/corpus/seed-report"
printf 'brand_name=Volt%%C3%%A4ra+Motors&x=%%2B' >"$out/corpus/seed-escapes"
cd "$out"
exec "$bin" -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 \
  "${extra[@]}" "$out/corpus"
