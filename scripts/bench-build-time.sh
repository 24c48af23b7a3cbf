#!/usr/bin/env bash
# Build time of the macro crate against the stack a syn-based attribute macro pulls in.
#
# In one run, each from an empty target directory and with the same number of jobs:
#
#   syn stack   a scratch proc-macro crate depending on syn 1 (feature "full"), quote and
#               proc-macro2, taken from Debian's packaged crates (librust-syn-dev,
#               librust-quote-dev, librust-proc-macro2-dev) through a cargo directory source
#   macro       logweave_attributes: its build script, the C++ engine it compiles, the bridge
#
# both in the dev and the release profile, in RUNS rounds of the four builds (the syn stack's
# and the macro's, alternating). Wall time is the elapsed time of the cargo command; CPU time is
# user + system time of cargo and everything it ran (rustc, the build script, the C++
# compiler). Prints a table of the medians and [min .. max] over the rounds and the macro's
# share of the syn stack's time (the median of the per-round ratios); the targets are at most
# half of it, wall, and at most as much, CPU, in both profiles.
#
# Then the marginal cost, in the same rounds (dev profile): a crate that already builds syn
# (it derives serde's traits: serde and serde_derive as Debian packages them,
# librust-serde-dev and librust-serde-derive-dev) built clean alone, with this macro (and
# logweave) added, and with the syn-based attribute above added instead (syn then built with
# "full"); the cost of each addition is its build minus the crate alone, per round.
#
# Last, the busy build of scripts/busy-build.sh under -j 4 and -j 2 (BUSY_RUNS clean builds
# each): the most compilers seen running at once, against the -j allowed.
#
# Usage: scripts/bench-build-time.sh [--per-tu]
#   --per-tu   afterwards, one more clean dev and release build of the macro with every C++
#              compiler invocation timed, and the translation units (the build script's unity
#              units, each with the engine sources it includes) listed, slowest first (not
#              part of the table: the timing wrapper is not in the measured builds)
# Environment:
#   RUNS            rounds of clean builds (default 5)
#   BUSY_RUNS       clean busy builds for each -j (default 3; 0 leaves them out)
#   JOBS            cargo -j for every build (default 8)
#   TOOLCHAIN       rustup toolchain (default stable; ignored without rustup)
#   LW_REGISTRY     the packaged crates (default /usr/share/cargo/registry)
#   LW_BENCH_DIR    scratch and target directories (default target/bench-build-time)
#   CXX             the C++ compiler the macro's build script uses (default c++)
#
# The directory source is configured only on the command line of the syn stack's builds;
# nothing in the workspace or in ~/.cargo is changed. Packages that are missing are installed
# with apt-get.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

jobs=${JOBS:-8}
runs=${RUNS:-5}
toolchain=${TOOLCHAIN:-stable}
registry=${LW_REGISTRY:-/usr/share/cargo/registry}
bench=${LW_BENCH_DIR:-$root/target/bench-build-time}
per_tu=0
for arg in "$@"; do
  case $arg in
    --per-tu) per_tu=1 ;;
    -h | --help)
      sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "unknown argument: $arg" >&2
      exit 2
      ;;
  esac
done

cargo_cmd=(cargo)
if command -v rustup >/dev/null; then
  cargo_cmd=(cargo "+$toolchain")
fi
# Nothing between cargo and the compilers that would change the figures.
unset RUSTC_WRAPPER RUSTC_WORKSPACE_WRAPPER CARGO_BUILD_RUSTC_WRAPPER CARGO_TARGET_DIR \
  CARGO_BUILD_TARGET_DIR RUSTFLAGS CARGO_ENCODED_RUSTFLAGS CARGO_BUILD_JOBS MAKEFLAGS \
  CARGO_MAKEFLAGS MFLAGS || true
export CARGO_TERM_COLOR=never
# As a dependency from a registry or a git repository is built: cargo compiles only local crates
# incrementally, which here would be this crate (its build script takes 0.5 to 0.7 s instead of
# 0.3) and never the syn stack.
export CARGO_INCREMENTAL=0

# --- the packaged crates ---------------------------------------------------------------
packages=(librust-syn-dev librust-quote-dev librust-proc-macro2-dev librust-serde-dev
  librust-serde-derive-dev)
# shellcheck source=lib/debian.sh
. "$root/scripts/lib/debian.sh"
ensure_packages "${packages[@]}"
syn_dir=$(find "$registry" -maxdepth 1 -name 'syn-1.*' -type d | sort -V | tail -1)
[ -n "$syn_dir" ] || { echo "no syn 1.x under $registry" >&2; exit 2; }

# --- the scratch crate: a minimal syn-based attribute macro -----------------------------
stack=$bench/syn-stack
mkdir -p "$stack/src"
cat >"$stack/Cargo.toml" <<'EOF'
[package]
name = "syn_stack"
version = "0.0.0"
edition = "2021"
publish = false

[lib]
proc-macro = true

[dependencies]
syn = { version = "1", features = ["full"] }
quote = "1"
proc-macro2 = "1"

# Not a member of the surrounding workspace.
[workspace]
EOF
cat >"$stack/src/lib.rs" <<'EOF'
//! The smallest attribute macro on the syn stack: parse the function, print it back.
use proc_macro::TokenStream;

#[proc_macro_attribute]
pub fn instrument(_args: TokenStream, item: TokenStream) -> TokenStream {
    let function = syn::parse_macro_input!(item as syn::ItemFn);
    let tokens: proc_macro2::TokenStream = quote::quote!(#function);
    tokens.into()
}
EOF
# --- the marginal cost: a crate that derives serde's traits, alone and with either attribute --
serde_dir=$(find "$registry" -maxdepth 1 -name 'serde-1.*' -type d | sort -V | tail -1)
[ -n "$serde_dir" ] || { echo "no serde 1.x under $registry" >&2; exit 2; }
# serde_crate NAME DEPENDENCIES ATTRIBUTE: a crate of two derived types and one function under
# ATTRIBUTE (none when empty).
serde_crate() {
  local name=$1 deps=$2 attr=$3 dir=$bench/$1
  mkdir -p "$dir/src"
  cat >"$dir/Cargo.toml" <<TOML
[package]
name = "$name"
version = "0.0.0"
edition = "2021"
publish = false

[dependencies]
serde = { version = "1", features = ["derive"] }
$deps

[workspace]
TOML
  cat >"$dir/src/lib.rs" <<RUST
use serde::{Deserialize, Serialize};

#[derive(Serialize, Deserialize, Debug)]
pub struct Order {
    pub id: u64,
    pub customer: String,
    pub titles: Vec<String>,
}

#[derive(Serialize, Deserialize, Debug)]
pub enum Event {
    Placed(Order),
    Shipped { id: u64 },
}

$attr
pub fn total(order: &Order) -> usize {
    order.titles.len()
}
RUST
}
serde_crate serde-alone "" ""
serde_crate serde-with-macro "logweave_attributes = { path = \"$root\" }
logweave = { path = \"$root/logweave\" }" "#[logweave_attributes::instrument]"
serde_crate serde-with-syn "syn_stack = { path = \"$stack\" }" "#[syn_stack::instrument]"

debian_source=(
  --config 'source.crates-io.replace-with="debian"'
  --config "source.debian.directory=\"$registry\""
  --offline
)
# Resolve once, untimed, so that every timed build starts from the same lock file.
for crate in "$stack" "$bench/serde-alone" "$bench/serde-with-macro" "$bench/serde-with-syn"; do
  "${cargo_cmd[@]}" generate-lockfile --manifest-path "$crate/Cargo.toml" "${debian_source[@]}" -q
done

# --- measuring ---------------------------------------------------------------------------
# run LABEL PROFILE TARGET_DIR CARGO_ARGS...: a clean build; appends "LABEL PROFILE WALL CPU"
# (seconds) to the samples.
samples=$bench/samples.txt
: >"$samples"
run() {
  local label=$1 profile=$2 target=$3
  shift 3
  local profile_args=()
  [ "$profile" = release ] && profile_args=(--release)
  rm -rf "$target"
  local log="$bench/$label-$profile.log" t
  TIMEFORMAT='%R %U %S'
  # `time` reports the command and every descendant it waited for.
  if ! t=$({ time "${cargo_cmd[@]}" build -j "$jobs" "${profile_args[@]}" --target-dir "$target" \
    "$@" >"$log" 2>&1; } 2>&1); then
    echo "the $profile build of $label failed; see $log" >&2
    tail -20 "$log" >&2
    exit 1
  fi
  local real user sys
  read -r real user sys <<<"$t"
  local c
  c=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
  echo "$label $profile $real $c" >>"$samples"
  printf '  %-10s %-8s wall %7.2fs  cpu %7.2fs' "$label" "$profile" "$real" "$c"
  if [[ $label = macro || $label = serde-with-macro ]]; then
    printf '  (engine: %s unity translation units)' \
      "$(find "$target" -path '*-unity/unit*.cpp' | wc -l)"
  fi
  echo
}

macro_args=(-p logweave_attributes --manifest-path "$root/Cargo.toml")
stack_args=(--manifest-path "$stack/Cargo.toml" "${debian_source[@]}")

echo "clean builds, -j $jobs, $("${cargo_cmd[@]}" --version)"
echo "C++ compiler: $(${CXX:-c++} --version | head -1)"
echo "syn stack: $(basename "$syn_dir"), from $registry; marginal cost: $(basename "$serde_dir") with derive"
echo "engine: $(find "$root/engine/src" -name '*.cpp' | wc -l) C++ sources"
# Other work on the machine inflates the wall times: worth knowing when reading them.
[ -r /proc/loadavg ] && echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq 1 "$runs"); do
  echo "round $round of $runs"
  for profile in dev release; do
    if [ $((round % 2)) -eq 1 ]; then
      run "syn-stack" "$profile" "$bench/target-syn" "${stack_args[@]}"
      run "macro" "$profile" "$bench/target-macro" "${macro_args[@]}"
    else
      run "macro" "$profile" "$bench/target-macro" "${macro_args[@]}"
      run "syn-stack" "$profile" "$bench/target-syn" "${stack_args[@]}"
    fi
  done
  # The marginal cost, dev profile, in a rotating order.
  crates=(serde-alone serde-with-macro serde-with-syn)
  for k in 0 1 2; do
    crate=${crates[$(((k + round) % 3))]}
    run "$crate" dev "$bench/target-$crate" --manifest-path "$bench/$crate/Cargo.toml" \
      "${debian_source[@]}"
  done
done

# --- the table ---------------------------------------------------------------------------
[ -r /proc/loadavg ] && echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$samples" <<'PY'
import collections, statistics, sys

t = collections.defaultdict(list)
for line in open(sys.argv[1]):
    label, profile, wall, cpu = line.split()
    t[label, profile, "wall"].append(float(wall))
    t[label, profile, "cpu"].append(float(cpu))
def f(xs):
    return "%.2f s [%.2f .. %.2f]" % (statistics.median(xs), min(xs), max(xs))
print()
print("| profile | syn stack wall | macro wall | macro/syn | syn stack CPU | macro CPU | macro/syn |")
print("| --- | ---: | ---: | ---: | ---: | ---: | ---: |")
met = True
for profile in ("dev", "release"):
    row = [profile]
    for kind in ("wall", "cpu"):
        syn, mac = t["syn-stack", profile, kind], t["macro", profile, kind]
        ratio = statistics.median(m / s for m, s in zip(mac, syn))
        met = met and ratio <= (0.5 if kind == "wall" else 1.0)
        row += [f(syn), f(mac), "%.2f" % ratio]
    print("| " + " | ".join(row) + " |")
print()
print("median [min .. max] over %d rounds; macro/syn: median of the per-round ratios"
      % len(t["macro", "dev", "wall"]))
print("targets (macro at most 0.50 of the syn stack, wall, and 1.00, CPU, dev and release): %s"
      % ("met" if met else "missed"))

base = {k: t["serde-alone", "dev", k] for k in ("wall", "cpu")}
print()
print("marginal cost, dev: a crate deriving serde's traits (which builds syn), built clean")
print()
print("| crate | wall | CPU | added wall | added CPU |")
print("| --- | ---: | ---: | ---: | ---: |")
for label, what in (("serde-alone", "serde + derive alone"),
                    ("serde-with-macro", "+ this macro (and logweave)"),
                    ("serde-with-syn", "+ the syn-based attribute")):
    row = [what, f(t[label, "dev", "wall"]), f(t[label, "dev", "cpu"])]
    for k in ("wall", "cpu"):
        if label == "serde-alone":
            row.append("")
        else:
            row.append(f([a - b for a, b in zip(t[label, "dev", k], base[k])]))
    print("| " + " | ".join(row) + " |")
print()
print("added: the crate's build minus the crate alone, per round; median [min .. max]")
PY
rm -rf "$bench"/target-*

# --- the busy build: compilers at once -----------------------------------------------------
busy_runs=${BUSY_RUNS:-3}
if [ "$busy_runs" -gt 0 ]; then
  for j in 4 2; do
    echo
    LW_BENCH_DIR=$bench/busy TOOLCHAIN=$toolchain bash "$root/scripts/busy-build.sh" -j "$j" \
      --runs "$busy_runs" || echo "the busy build under -j $j ran more compilers than allowed"
  done
fi

# --- optional: where the macro's time goes ------------------------------------------------
if [ "$per_tu" -eq 1 ]; then
  wrapper=$bench/time-cxx.sh
  times_file=$bench/cxx-times.txt
  cat >"$wrapper" <<'EOF'
#!/usr/bin/env bash
# Runs the C++ compiler and appends "wall user+sys UNIT MEMBERS" for the invocation: a unity
# unit of the build script and the engine sources it includes (relative to engine/src).
src=
for a in "$@"; do
  case $a in *.cpp) src=$a ;; esac
done
TIMEFORMAT='%R %U %S'
{ t=$({ time "$@" 2>&3; } 3>&2 2>&1); } || exit $?
read -r w u s <<<"$t"
members=$(sed -n 's|^#include "'"$LW_SRC_ROOT"'/\(.*\)"$|\1|p' "$src" | tr '\n' ' ')
printf '%s %s %s %s\n' "$w" "$(awk -v u="$u" -v s="$s" 'BEGIN { printf "%.2f", u + s }')" \
  "$(basename "$src")" "${members:-${src#"$LW_SRC_ROOT"/}}" >>"$LW_CXX_TIMES"
EOF
  chmod +x "$wrapper"
  export LW_SRC_ROOT=$root/engine/src
  for profile in dev release; do
    : >"$times_file"
    profile_args=()
    [ "$profile" = release ] && profile_args=(--release)
    rm -rf "$bench/target-tu"
    LW_CXX_TIMES=$times_file CXX="$wrapper ${CXX:-c++}" "${cargo_cmd[@]}" build -q -j "$jobs" \
      "${profile_args[@]}" --target-dir "$bench/target-tu" "${macro_args[@]}"
    echo
    echo "$profile: $(wc -l <"$times_file") translation units, $(awk '{ c += $2 } END { printf "%.1f", c }' "$times_file")s CPU in the C++ compiler; slowest first:"
    sort -k2 -rn "$times_file" | head -12 | awk '{ printf "  %6.2fs  %s:", $2, $3; for (i = 4; i <= NF; i++) printf " %s", $i; printf "\n" }'
  done
  rm -rf "$bench/target-tu"
fi
