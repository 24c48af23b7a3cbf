#!/usr/bin/env bash
# What `#[instrument(skip_all)]` on every function costs `cargo check` of real crates: each
# crate's library checked as packaged and again with the attribute on every function that has
# a body, in one run.
#
# The crates are Debian's packaged sources (librust-<name>-dev, unpacked under
# /usr/share/cargo/registry, installed with apt-get when missing), their dependencies from the
# same registry through a cargo directory source in a CARGO_HOME of the script's own. Each is
# copied twice under the build directory and made a workspace of its own (as
# scripts/real-crates.sh does); the instrumented copy gets path dependencies on this
# repository's logweave_attributes and logweave, and the attribute is put on by
# `logweave-expand --annotate` on every `.rs` file under src/ (a parse of each file, read in the
# crate's edition; `const fn`s and functions inside macro invocations stay as they are).
#
# One untimed `cargo check --lib` of each copy builds the dependencies (the attribute in the
# dev profile, as in a user's build) and proves that it compiles; then, after one more untimed
# round, RUNS rounds of one check of each copy, without incremental compilation, the order
# alternating from round to round, the library's sources touched before every run so that only
# the crate itself is checked again. Reported per crate: the functions instrumented, the wall
# time of each copy (median [min .. max]) and instrumented / as packaged per round (median
# [min .. max]), and the same over the crates' sums.
#
# Usage: scripts/bench-real-check.sh [CRATE...]  (default: regex-syntax-0.6.27 serde-1.0.152
#        rayon-core-1.10.1 proc-macro2-1.0.47; a name with its version as packaged)
# Also one check of each copy under callgrind (the compiler process, as cargo runs it): its
# instructions, and their ratio.
#
# Environment: RUNS (default 5), CALLGRIND (0: no instruction counts), LW_BENCH_DIR (default target/bench-real-check),
#   LW_REAL_REGISTRY (default /usr/share/cargo/registry), LW_EXPAND (a built logweave-expand;
#   the release preset's, built when missing), TOOLCHAIN (default stable; ignored without
#   rustup), CARGO_BUILD_JOBS (default 4).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# shellcheck source=lib/debian.sh
. scripts/lib/debian.sh

crates=("$@")
[ ${#crates[@]} -gt 0 ] || crates=(regex-syntax-0.6.27 serde-1.0.152 rayon-core-1.10.1 proc-macro2-1.0.47)
case ${crates[0]} in -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;; esac
runs=${RUNS:-5}
registry=${LW_REAL_REGISTRY:-/usr/share/cargo/registry}
out=$(mkdir -p "${LW_BENCH_DIR:-target/bench-real-check}" && cd "${LW_BENCH_DIR:-target/bench-real-check}" && pwd)
export CARGO_BUILD_JOBS=${CARGO_BUILD_JOBS:-4} CARGO_TERM_COLOR=never CARGO_INCREMENTAL=0
unset RUSTC_WRAPPER RUSTC_WORKSPACE_WRAPPER CARGO_TARGET_DIR CARGO_BUILD_TARGET_DIR RUSTFLAGS \
  CARGO_ENCODED_RUSTFLAGS || true
cargo_cmd=(cargo)
command -v rustup >/dev/null && cargo_cmd=(cargo "+${TOOLCHAIN:-stable}")

wanted=()
for c in "${crates[@]}"; do
  n=${c%-*}
  [ -f "$registry/$c/Cargo.toml" ] || wanted+=("librust-${n//_/-}-dev")
done
ensure_packages "${wanted[@]}" || exit 2
for c in "${crates[@]}"; do
  [ -f "$registry/$c/Cargo.toml" ] || { echo "no $c under $registry" >&2; exit 2; }
done

expand=${LW_EXPAND:-$root/target/engine/release/logweave-expand}
if [ -z "${LW_EXPAND:-}" ] && [ ! -x "$expand" ]; then
  echo "building logweave-expand (release preset)"
  (cd engine && cmake --preset release -B "$root/target/engine/release" >/dev/null) &&
    cmake --build "$root/target/engine/release" --parallel "$CARGO_BUILD_JOBS" --target logweave-expand >/dev/null
fi
[ -x "$expand" ] || { echo "no logweave-expand at $expand" >&2; exit 2; }
CARGO_HOME=$(packaged_cargo_home "$out/cargo-home" "$registry")
export CARGO_HOME
helper=(python3 "$root/scripts/lib/real_crates.py")

# Flags a crate needs to build with a current compiler (as in scripts/real-crates.sh): serde
# denies unused imports, and today's compiler finds one that the compilers of its day did not.
rustflags_of() {
  case $1 in
    serde-1.*) echo "--cap-lints=warn" ;;
  esac
}

# check CRATE COPY: one `cargo check --lib` of the copy, quiet.
check() {
  (cd "$out/$1/$2" && RUSTFLAGS=$(rustflags_of "$1") "${cargo_cmd[@]}" check -q --offline --lib \
    --target-dir "$out/target/$1-$2")
}

for crate in "${crates[@]}"; do
  for copy in base instrumented; do
    dir=$out/$crate/$copy
    rm -rf "$dir"
    mkdir -p "$(dirname "$dir")"
    cp -r "$registry/$crate" "$dir"
    chmod -R u+w "$dir"
    rm -f "$dir/.cargo-checksum.json"
    if [ "$copy" = base ]; then
      "${helper[@]}" manifest "$dir/Cargo.toml"
      continue
    fi
    "${helper[@]}" manifest "$dir/Cargo.toml" --add-path "logweave_attributes=$root" \
      --add-path "logweave=$root/logweave"
    edition=$(sed -n 's/^edition *= *"\([0-9]*\)".*/\1/p' "$dir/Cargo.toml" | head -n 1)
    while IFS= read -r f; do
      "$expand" --annotate "logweave_attributes::instrument(skip_all)" --edition "${edition:-2015}" \
        "$f" >"$f.annotated" || { echo "$f does not annotate" >&2; exit 1; }
      mv "$f.annotated" "$f"
    done < <(find "$dir/src" -name '*.rs' | LC_ALL=C sort)
    grep -rhoF "#[logweave_attributes::instrument(skip_all)]" "$dir/src" | wc -l >"$out/$crate/functions"
  done
  for copy in base instrumented; do
    if ! check "$crate" "$copy" >"$out/$crate/$copy.log" 2>&1; then
      echo "cargo check of $crate ($copy) failed; see $out/$crate/$copy.log" >&2
      head -30 "$out/$crate/$copy.log" >&2
      exit 1
    fi
  done
  echo "$crate: $(cat "$out/$crate/functions") functions instrumented"
done

# Instructions: the compiler's check of each copy, as cargo runs it (its environment
# included), under callgrind, which counts the same on a busy machine.
if [ "${CALLGRIND:-1}" = 1 ]; then
  command -v valgrind >/dev/null || { echo "valgrind is needed (or CALLGRIND=0)" >&2; exit 2; }
  for crate in "${crates[@]}"; do
    lib=$(sed -n 's/^name *= *"\(.*\)"/\1/p' "$out/$crate/base/Cargo.toml" | head -n 1)
    for copy in base instrumented; do
      find "$out/$crate/$copy/src" -name '*.rs' -exec touch {} +
      # shellcheck disable=SC2016 # the backquotes are cargo's, matched as text
      c=$(cd "$out/$crate/$copy" && RUSTFLAGS=$(rustflags_of "$crate") "${cargo_cmd[@]}" check -v --offline --lib \
        --target-dir "$out/target/$crate-$copy" 2>&1 |
        sed -n "s/^ *Running \`\(.*rustc --crate-name ${lib//-/_} .*\)\`\$/\1/p" | tail -n 1)
      [ -n "$c" ] || { echo "no compiler command for $crate ($copy)" >&2; exit 1; }
      c=$(printf '%s' "$c" | sed -e 's/--error-format=json --json=[^ ]* //' \
        -e 's#\(^\| \)\([^ ]*/rustc\) --crate-name#\1valgrind --tool=callgrind --callgrind-out-file=/dev/null \2 --crate-name#')
      (cd "$out/$crate/$copy" && eval "$c") >"$out/$crate/$copy.callgrind" 2>&1 ||
        { echo "callgrind of $crate ($copy) failed; see $out/$crate/$copy.callgrind" >&2; exit 1; }
      sed -n 's/.*Collected : //p' "$out/$crate/$copy.callgrind" >"$out/$crate/$copy.ir"
    done
  done
fi

echo "cargo check --lib, $runs rounds, $("${cargo_cmd[@]}" --version)"
[ -r /proc/loadavg ] && echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
times=$out/times.txt
: >"$times"
TIMEFORMAT='%R'
for round in $(seq 0 "$runs"); do
  for crate in "${crates[@]}"; do
    order=(base instrumented)
    [ $((round % 2)) -eq 1 ] && order=(instrumented base)
    for copy in "${order[@]}"; do
      find "$out/$crate/$copy/src" -name '*.rs' -exec touch {} +
      t=$({ time check "$crate" "$copy" >/dev/null 2>&1; } 2>&1) || { echo "cargo check of $crate ($copy) failed" >&2; exit 1; }
      [ "$round" -eq 0 ] || echo "$round $crate $copy $t" >>"$times"
    done
  done
  [ -r /proc/loadavg ] && [ "$round" -gt 0 ] && echo "$round load load $(cut -d' ' -f1 /proc/loadavg)" >>"$times"
done
[ -r /proc/loadavg ] && echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$times" "$out" "${crates[@]}" <<'PY'
import collections, os, statistics, sys

times, out, crates = sys.argv[1], sys.argv[2], sys.argv[3:]
t = collections.defaultdict(dict)
load = []
for line in open(times):
    r, crate, copy, s = line.split()
    if crate == "load":
        load.append(float(s))
        continue
    t[(crate, copy)][int(r)] = float(s)
med = statistics.median

def mm(xs, unit="", digits=2):
    f = "%%.%df%s" % (digits, unit)
    return "%s [%s .. %s]" % (f % med(xs), f % min(xs), f % max(xs))

def ir(c, copy):
    p = os.path.join(out, c, copy + ".ir")
    text = open(p).read().strip() if os.path.exists(p) else ""
    return int(text) if text else None

print()
print("| crate | functions | instructions, as packaged | instrumented | ratio |")
print("| --- | ---: | ---: | ---: | ---: |")
sums = [0, 0]
for c in crates:
    b, i = ir(c, "base"), ir(c, "instrumented")
    if b is None or i is None:
        continue
    sums[0] += b
    sums[1] += i
    fns = open(os.path.join(out, c, "functions")).read().strip()
    print("| %s | %s | %.3fG | %.3fG | %.2f |" % (c, fns, b / 1e9, i / 1e9, i / b))
if sums[0]:
    print("| all | | %.3fG | %.3fG | %.2f |" % (sums[0] / 1e9, sums[1] / 1e9, sums[1] / sums[0]))
print()
print("| crate | functions | wall, as packaged | instrumented | instrumented / as packaged |")
print("| --- | ---: | ---: | ---: | ---: |")
total = collections.defaultdict(lambda: collections.defaultdict(float))
for c in crates:
    b, i = t[(c, "base")], t[(c, "instrumented")]
    rounds = sorted(b)
    for r in rounds:
        total["base"][r] += b[r]
        total["instrumented"][r] += i[r]
    fns = open(os.path.join(out, c, "functions")).read().strip()
    print("| %s | %s | %s | %s | %s |" % (c, fns, mm(list(b.values()), " s"), mm(list(i.values()), " s"),
                                        mm([i[r] / b[r] for r in rounds], "", 2)))
rounds = sorted(total["base"])
print("| all | | %s | %s | %s |" % (mm(list(total["base"].values()), " s"), mm(list(total["instrumented"].values()), " s"),
                                   mm([total["instrumented"][r] / total["base"][r] for r in rounds], "", 2)))
print()
print("wall time of cargo check --lib, median [min .. max] over %d rounds; the ratio per round" % len(rounds))
if load:
    print("1-minute load average during the rounds: median %.1f, min %.1f, max %.1f" % (med(load), min(load), max(load)))
PY
