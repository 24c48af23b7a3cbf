#!/usr/bin/env bash
# The parser on a corpus of Rust files: every file must parse as a source file and print back
# to exactly its own tokens, so `logweave-expand --reprint --spans` must equal
# `logweave-expand --dump-tokens --spans` for each file.
#
# Usage: scripts/corpus-parser.sh [CORPUS_DIR]
#   CORPUS_DIR   a folder of .rs files; default target/corpus/std, extracted from the
#                toolchain's standard library sources when missing
# Environment:
#   LW_SHARED    the shared tools folder (default /work/shared)
#   LW_EXPAND    the logweave-expand binary (default target/engine/release/logweave-expand)
# Files listed in scripts/corpus-parser-exceptions.txt (one `PATH  reason` a line, PATH
# relative to the corpus, `#` comments) are expected to fail and not counted against the run.
# Prints "N of M files parse and reprint exactly"; exits 0 only if every other file does.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
expand=${LW_EXPAND:-$root/target/engine/release/logweave-expand}
exceptions_file="$root/scripts/corpus-parser-exceptions.txt"

# shellcheck source=lib/std-corpus.sh
. "$root/scripts/lib/std-corpus.sh"
corpus=${1:-$(std_corpus "$root")}
corpus=$(cd "$corpus" && pwd)
[ -x "$expand" ] || { echo "no logweave-expand at $expand (set LW_EXPAND)" >&2; exit 2; }
expand=$(cd "$(dirname "$expand")" && pwd)/$(basename "$expand")

declare -A excepted=()
if [ -f "$exceptions_file" ]; then
  while read -r path reason; do
    case "$path" in ''|'#'*) continue ;; esac
    [ -n "$reason" ] || { echo "$exceptions_file: no reason given for $path" >&2; exit 2; }
    excepted[$path]=1
  done <"$exceptions_file"
fi

cd "$corpus"
mapfile -t files < <(find . -name '*.rs' -type f | sed 's|^\./||' | LC_ALL=C sort)
[ ${#files[@]} -gt 0 ] || { echo "no .rs files in $corpus" >&2; exit 2; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
pass=0
failures=()
excepted_failures=0
for f in "${files[@]}"; do
  if "$expand" --dump-tokens --spans "$f" >"$out/want" 2>"$out/err" &&
     "$expand" --reprint --spans "$f" >"$out/got" 2>"$out/err" &&
     cmp -s "$out/want" "$out/got"; then
    pass=$((pass + 1))
    continue
  fi
  if [ -n "${excepted[$f]:-}" ]; then
    excepted_failures=$((excepted_failures + 1))
    continue
  fi
  failures+=("$f")
  if [ -s "$out/err" ]; then
    echo "FAIL $(head -1 "$out/err")"
  else
    echo "FAIL $f: printed tokens differ from the input"
    diff "$out/want" "$out/got" | head -6 || true
  fi
done
echo "${pass} of ${#files[@]} files parse and reprint exactly"
[ "$excepted_failures" -eq 0 ] || echo "${excepted_failures} failing files are listed as exceptions"
[ ${#failures[@]} -eq 0 ]
