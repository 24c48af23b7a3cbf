#!/usr/bin/env bash
# The lexer against the compiler on a corpus of Rust files: every file's token dump (with
# positions) from `logweave-expand --dump-tokens --spans` must equal the compiler's own.
#
# Usage: scripts/corpus-lexer.sh [CORPUS_DIR]
#   CORPUS_DIR   a folder of .rs files; default target/corpus/std, extracted from the
#                toolchain's standard library sources when missing
# Environment:
#   LW_SHARED    the shared tools folder (default /work/shared)
#   LW_EXPAND    the logweave-expand binary (default target/engine/release/logweave-expand)
# The compiler's dumps are cached under target/corpus/ref, keyed by the corpus, the reference
# tool and the compiler version. Prints "N of M files match"; exits 0 only if all match.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
shared=${LW_SHARED:-/work/shared}
expand=${LW_EXPAND:-$root/target/engine/release/logweave-expand}
dump="$shared/tools/rustc-tokens/dump"

# shellcheck source=lib/std-corpus.sh
. "$root/scripts/lib/std-corpus.sh"
corpus=${1:-$(std_corpus "$root")}
corpus=$(cd "$corpus" && pwd)
[ -x "$expand" ] || { echo "no logweave-expand at $expand (set LW_EXPAND)" >&2; exit 2; }
expand=$(cd "$(dirname "$expand")" && pwd)/$(basename "$expand")

cd "$corpus"
mapfile -t files < <(find . -name '*.rs' -type f | sed 's|^\./||' | LC_ALL=C sort)
[ ${#files[@]} -gt 0 ] || { echo "no .rs files in $corpus" >&2; exit 2; }

# The reference dumps, made once per corpus content, reference tool and compiler.
key=$({
  printf '%s\n' "${files[@]}" | sha256sum
  printf '%s\0' "${files[@]}" | xargs -0 cat | sha256sum
  cat "$dump" "$shared/tools/rustc-tokens/dumper.rs" | sha256sum
  rustc --version
} | sha256sum | cut -c1-16)
ref="$root/target/corpus/ref/$key"
if [ ! -f "$ref/.complete" ]; then
  echo "making the compiler's token dumps of ${#files[@]} files (cached in $ref)"
  rm -rf "$ref.tmp"
  mkdir -p "$ref.tmp"
  if ! "$dump" --spans --edition 2024 --out "$ref.tmp" "${files[@]}" 2>"$ref.tmp.err"; then
    echo "the reference tool failed:" >&2
    head -40 "$ref.tmp.err" >&2
    exit 2
  fi
  rm -f "$ref.tmp.err"
  rm -rf "$ref"
  mv "$ref.tmp" "$ref"
  touch "$ref/.complete"
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
match=0
mismatches=()
for f in "${files[@]}"; do
  mine="$out/mine.tokens"
  if "$expand" --dump-tokens --spans "$f" >"$mine" 2>"$out/err" && cmp -s "$mine" "$ref/$f.tokens"; then
    match=$((match + 1))
  else
    mismatches+=("$f")
    if [ ${#mismatches[@]} -le 5 ]; then
      echo "--- $f"
      if [ -s "$out/err" ]; then
        head -3 "$out/err"
      else
        diff "$ref/$f.tokens" "$mine" | head -8 || true
      fi
    fi
  fi
done
echo "${match} of ${#files[@]} files match"
if [ ${#mismatches[@]} -gt 5 ]; then
  echo "other mismatches:"
  printf '  %s\n' "${mismatches[@]:5:20}"
  [ ${#mismatches[@]} -gt 25 ] && echo "  ... ($(( ${#mismatches[@]} - 25 )) more)"
fi
[ "$match" -eq "${#files[@]}" ]
