#!/usr/bin/env bash
# What each part of the generated code costs `cargo check`: the benchmark's pre-expanded crate
# (target/bench-expand/expanded, written by scripts/bench-expand.sh) checked by the compiler
# under callgrind as it is, and again with one part of every expansion taken out, each variant
# written from the expanded source by a plain text edit:
#
#   lint attributes    the `#[allow(...)]`/`#[warn(...)]` attributes the expansion adds
#   return-type guard  the `if false { let __logweave_attr_fake_return: T = loop {}; ... }` blocks
#   level test         `if level_enabled!(L) || if_log_enabled!(L, ...)` made `if true`
#   span! calls        each `::logweave::span!(...)` made `::logweave::Span::none()`
#   event! calls       each `::logweave::event!(...);` made `();`
#   body closure       the guard, and the closure that runs the body under `ret`/`err` (with
#                      its `__logweave_attr_call_once`), made a plain block: the closure's own
#                      cost is this row less the guard's
#   every part above   every edit above at once: what is left is the function as written with
#                      the span and guard variables, `Span::enter` and the async wrapping
#
# and the same source with no attribute at all (the functions as written). Each part's cost is
# the base's instructions less the variant's; the share is of what the expansion adds to the
# crate (expanded - without the attribute). Instructions are counted for the whole compiler
# process (one `rustc` check of the crate, no incremental state), which callgrind counts the
# same on a busy machine. Variants that do not compile are reported, not counted.
#
# Usage: scripts/bench-check-parts.sh [N]   (N functions, default 300; the benchmark crates are
#        written, and checked once, by `CALLGRIND=0 RUNS=1 scripts/bench-expand.sh N` when missing or of
#        another size)
# Environment: LW_BENCH_DIR (default target/bench-parts), TOOLCHAIN (default stable), JOBS
#   (callgrind runs at once, default 4). Needs valgrind and python3.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
n=${1:-300}
case $n in *[!0-9]* | '' | 0) echo "usage: scripts/bench-check-parts.sh [N]" >&2; exit 2 ;; esac
bench=${LW_BENCH_DIR:-$root/target/bench-parts}
toolchain=${TOOLCHAIN:-stable}
jobs=${JOBS:-4}
command -v valgrind >/dev/null || { echo "valgrind is needed" >&2; exit 2; }
cargo_cmd=(cargo)
command -v rustup >/dev/null && cargo_cmd=(cargo "+$toolchain")

# shellcheck source=lib/bench-crates.sh
. scripts/lib/bench-crates.sh
bench_crates "$bench" "$n" "$toolchain"
src=$bench/expanded/src/lib.rs
check=("${cargo_cmd[@]}" check --offline --manifest-path "$bench/expanded/Cargo.toml" --target-dir "$bench/target")
"${check[@]}" -q
touch "$src"
# shellcheck disable=SC2016 # the backquotes are cargo's, matched as text
cmd=$("${check[@]}" -v 2>&1 | sed -n 's/^ *Running `\(.*rustc --crate-name bench_expand_expanded .*\)`$/\1/p')
[ -n "$cmd" ] || { echo "no compiler command for the expanded crate" >&2; exit 1; }
cmd=$(printf '%s' "$cmd" | sed -e 's/--error-format=json --json=[^ ]* //')

parts=$bench/parts
rm -rf "$parts"
mkdir -p "$parts"
python3 - "$src" "$bench/macro/src/lib.rs" "$parts" <<'PY'
import os, re, sys

src = open(sys.argv[1]).read()
with_attr = open(sys.argv[2]).read()
out = sys.argv[3]

def lints(s):
    s = re.sub(r"^\s*#\[allow\(\s*unknown_lints,[^\]]*\)\]\n", "", s, flags=re.M)
    return re.sub(r"^\s*#\[(allow|warn)\(clippy::suspicious_else_formatting\)\]\n", "", s, flags=re.M)

def guard(s):
    s = re.sub(r"^\s*#\[allow\(\s*unknown_lints,[^\]]*\)\]\n(?=\s*if false \{\n\s*let __logweave_attr_fake_return)",
               "", s, flags=re.M)
    return re.sub(r"^\s*if false \{\n\s*let __logweave_attr_fake_return[^\n]*\n\s*return __logweave_attr_fake_return;\n\s*\}\n",
                  "", s, flags=re.M)

def level(s):
    return re.sub(r"if ::logweave::level_enabled!\([^\n]*\)\n\s*\|\| ::logweave::if_log_enabled!\([^\n]*\{ true \} else \{ false \}\)\n",
                  "if true\n", s)

def spans(s):
    return re.sub(r"::logweave::span!\(.*\);$", "::logweave::Span::none();", s, flags=re.M)

def events(s):
    return re.sub(r"::logweave::event!\(.*\);$", "();", s, flags=re.M)

def closure(s):
    s = guard(s)
    # The helper as rustfmt lays it out, whatever its bound and parameter: up to the line that
    # closes it at its own indentation.
    s = re.sub(r"^([ \t]*)fn __logweave_attr_call_once<.*?\n\1\}\n", "", s, flags=re.M | re.S)
    return s.replace("__logweave_attr_call_once(move || {", "({")

def everything(s):
    return closure(events(spans(level(lints(s)))))

def plain(_):
    s = re.sub(r"^\s*#\[logweave_attributes::instrument.*\]\n", "", with_attr, flags=re.M)
    return s.replace("#![allow(", "#![allow(unused_imports, ", 1)

variants = [("base", lambda s: s), ("the lint attributes", lints), ("the return-type guard", guard),
            ("the level test", level), ("the span! calls", spans), ("the event! calls", events),
            ("the body closure (and the guard)", closure), ("every part above", everything),
            ("without the attribute", plain)]
for i, (name, edit) in enumerate(variants):
    text = edit(src)
    if name not in ("base", "without the attribute") and text == src:
        sys.exit("the edit for %r changes nothing: the expansion's shape changed?" % name)
    d = os.path.join(out, "%d" % i)
    os.makedirs(d)
    open(os.path.join(d, "lib.rs"), "w").write(text)
    open(os.path.join(d, "name"), "w").write(name)
PY

# count DIR: one check of DIR/lib.rs under callgrind; DIR/ir is its instruction count, DIR/log
# what the compiler and valgrind said.
count() {
  local dir=$1 c
  mkdir -p "$dir/out"
  c=$(printf '%s' "$cmd" | sed -e "s#[^ ]*expanded/src/lib.rs#$dir/lib.rs#" \
    -e "s#--crate-name [^ ]*#--crate-name bench_part_$(basename "$dir")#" -e "s#--out-dir [^ ]*#--out-dir $dir/out#")
  (cd "$bench" && eval "valgrind --tool=callgrind --callgrind-out-file=/dev/null $c") >"$dir/log" 2>&1 || true
  if grep -q '^error' "$dir/log"; then
    echo failed >"$dir/ir"
  else
    sed -n 's/.*Collected : //p' "$dir/log" >"$dir/ir"
  fi
}
export -f count
export cmd bench
echo "callgrind: $(find "$parts" -mindepth 1 -maxdepth 1 -type d | wc -l) checks of $n functions, $jobs at a time ($("${cargo_cmd[@]}" --version))"
find "$parts" -mindepth 1 -maxdepth 1 -type d | xargs -P "$jobs" -I{} bash -c 'count {}'

python3 - "$parts" "$n" <<'PY'
import os, sys

parts, n = sys.argv[1], int(sys.argv[2])
rows = []
for d in sorted(os.listdir(parts), key=int):
    name = open(os.path.join(parts, d, "name")).read()
    ir = open(os.path.join(parts, d, "ir")).read().strip()
    rows.append((name, int(ir.replace(",", "")) if ir and ir != "failed" else None))
base = rows[0][1]
plain = rows[-1][1]
added = base - plain if base and plain else None
print()
print("| check of the expanded crate | instructions | the part's cost | a function | share of what the expansion adds |")
print("| --- | ---: | ---: | ---: | ---: |")
for name, ir in rows:
    if ir is None:
        print("| %s | did not compile | | | |" % name)
        continue
    if name == "base":
        print("| as expanded | %.3fG | | | |" % (ir / 1e9))
        continue
    if name == "without the attribute":
        print("| without the attribute | %.3fG | %.3fG | %.0fk | 100%% |" % (ir / 1e9, added / 1e9, added / n / 1e3))
        continue
    cost = base - ir
    print("| without %s | %.3fG | %.3fG | %.0fk | %.1f%% |" % (name, ir / 1e9, cost / 1e9, cost / n / 1e3, 100 * cost / added))
print()
print("expanded / without the attribute: %.3f" % (base / plain))
PY
