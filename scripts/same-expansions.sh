#!/usr/bin/env bash
# Records, or compares against a record, what the engine makes of every function of the std
# corpus with #[instrument] on it: every token of each file's expansion with its spacing and
# its span as the engine holds it (`logweave-expand --raw --spans`), and the diagnostics.
# For a change that must not alter any expansion: record before, compare after.
#
#   scripts/same-expansions.sh record DIR     # writes DIR (one file per source file)
#   scripts/same-expansions.sh compare DIR    # exit 1 and a list of differing files if any
#
# TOOL (default: the release preset's logweave-expand) is the binary to run; JOBS the
# parallelism. Files are named relative to the corpus, so that records made in two work trees
# compare.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-}; dir=${2:-}
[ "$mode" = record ] || [ "$mode" = compare ] || { echo "usage: $0 record|compare DIR" >&2; exit 2; }
[ -n "$dir" ] || { echo "usage: $0 record|compare DIR" >&2; exit 2; }
tool=${TOOL:-$root/target/engine/release/logweave-expand}
[ -x "$tool" ] || { echo "no $tool: build the release preset first" >&2; exit 2; }
instrumented=$root/target/corpus/std-instrumented
if [ ! -f "$instrumented/.done" ]; then
  # shellcheck source=lib/std-corpus.sh
  . "$root/scripts/lib/std-corpus.sh"
  corpus=$(std_corpus "$root")
  rm -rf "$instrumented"
  (cd "$corpus" && find . -name '*.rs') | while IFS= read -r f; do
    mkdir -p "$instrumented/$(dirname "$f")"
    perl -pe 's/^(\s*)((?:pub(?:\([^)]*\))? )?(?:const )?(?:async )?(?:unsafe )?(?:extern "[^"]*" )?fn [A-Za-z_])/$1#[instrument]\n$1$2/' \
      "$corpus/$f" >"$instrumented/$f"
  done
  touch "$instrumented/.done"
fi
out=$dir
[ "$mode" = compare ] && out=$(mktemp -d)
mkdir -p "$out"
(cd "$instrumented" && find . -name '*.rs' | LC_ALL=C sort) |
  TOOL=$tool DIR=$instrumented OUT=$out xargs -P "${JOBS:-8}" -I{} sh -c '
    f={}; o="$OUT/$(echo "$f" | tr / _)"
    (cd "$DIR" && "$TOOL" --raw --spans "$f") >"$o" 2>"$o.err"; echo "exit $?" >>"$o.err"'
files=$(find "$out" -name '*.rs' | wc -l)
if [ "$mode" = record ]; then
  echo "recorded $files files in $dir"
  exit 0
fi
if diff -rq "$dir" "$out" >"$out.diff" 2>&1; then
  echo "same: $files files, every token and span as recorded"
  rm -rf "$out" "$out.diff"
else
  sed 's/^/  /' "$out.diff" | head -n 20
  echo "DIFFERENT: $(wc -l <"$out.diff") files differ from $dir (this run: $out)" >&2
  exit 1
fi
