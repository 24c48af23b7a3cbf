#!/usr/bin/env bash
# A busy build: a clean `cargo build -j N` of a small workspace in which the macro's crate is
# built next to six other crates (about a second and a half of rustc each, none depending on
# the macro, so that cargo runs them beside the build script), and an application that uses
# all of them; sampled every 2 ms for the compilers running at once (rustc and the C++
# compiler, scripts/lib/compilers_at_once.py). Fails when that is ever more than N: the build
# script must keep to cargo's jobserver.
#
# Usage: scripts/busy-build.sh [-j N] [--profile dev|release] [--runs R]
#   -j N        cargo's jobs, and the most compilers allowed at once (default 2)
#   --runs R    clean builds, each checked (default 1)
# Environment: LW_BENCH_DIR (default target/busy-build), TOOLCHAIN (default stable), CXX.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=2
profile=dev
runs=1
while [ $# -gt 0 ]; do
  case $1 in
    -j) jobs=$2; shift 2 ;;
    --profile) profile=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done
bench=${LW_BENCH_DIR:-$root/target/busy-build}
toolchain=${TOOLCHAIN:-stable}
cargo_cmd=(cargo)
command -v rustup >/dev/null && cargo_cmd=(cargo "+$toolchain")
unset RUSTC_WRAPPER RUSTC_WORKSPACE_WRAPPER CARGO_BUILD_RUSTC_WRAPPER CARGO_TARGET_DIR \
  CARGO_BUILD_TARGET_DIR RUSTFLAGS CARGO_ENCODED_RUSTFLAGS CARGO_INCREMENTAL CARGO_BUILD_JOBS \
  MAKEFLAGS CARGO_MAKEFLAGS MFLAGS || true
export CARGO_TERM_COLOR=never

ws=$bench/workspace
rm -rf "$ws"
mkdir -p "$ws/app/src"
members='"app"'
app_deps=""
for i in 1 2 3 4 5 6; do
  mkdir -p "$ws/busy$i/src"
  printf '[package]\nname = "busy%s"\nversion = "0.0.0"\nedition = "2021"\npublish = false\n' \
    "$i" >"$ws/busy$i/Cargo.toml"
  python3 - "$i" >"$ws/busy$i/src/lib.rs" <<'PY'
import sys
k = int(sys.argv[1])
for i in range(300):
    print(f"pub fn f{i}(v: &[u64]) -> u64 {{ v.iter().map(|x| x.wrapping_mul({i + k})"
          f" ^ (x >> 3)).filter(|x| x % 7 != {i % 7}).fold({i}, |a, x| a.rotate_left(3) ^ x) }}")
    print(f"pub fn g{i}(s: &str) -> Vec<String> {{ s.split(',').map(|p| format!(\"{{}}-{i}\","
          f" p.trim())).collect() }}")
PY
  members="$members, \"busy$i\""
  app_deps="${app_deps}busy$i = { path = \"../busy$i\" }"$'\n'
done
cat >"$ws/Cargo.toml" <<EOF
[workspace]
members = [$members]
resolver = "2"
EOF
cat >"$ws/app/Cargo.toml" <<EOF
[package]
name = "app"
version = "0.0.0"
edition = "2021"
publish = false

[dependencies]
logweave_attributes = { path = "$root" }
logweave = { path = "$root/logweave" }
$app_deps
EOF
cat >"$ws/app/src/main.rs" <<'EOF'
#[logweave_attributes::instrument(ret)]
fn add(a: u64, b: u64) -> u64 {
    a + b
}

fn main() {
    let v = [1, 2, 3];
    let n = busy1::f1(&v) ^ busy2::f2(&v) ^ busy3::f3(&v) ^ busy4::f4(&v) ^ busy5::f5(&v)
        ^ busy6::f6(&v);
    println!("{}", add(n, 1));
}
EOF
"${cargo_cmd[@]}" generate-lockfile --offline --manifest-path "$ws/Cargo.toml" -q

profile_args=()
[ "$profile" = release ] && profile_args=(--release)
echo "busy build: clean cargo build -j $jobs ($profile), $("${cargo_cmd[@]}" --version)," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
for run in $(seq 1 "$runs"); do
  rm -rf "$ws/target"
  printf 'run %s: ' "$run"
  python3 "$root/scripts/lib/compilers_at_once.py" --max "$jobs" -- \
    "${cargo_cmd[@]}" build -q -j "$jobs" "${profile_args[@]}" --offline \
    --manifest-path "$ws/Cargo.toml" || status=$?
  [ "$status" -eq 0 ] || break
done
units=$(find "$ws/target" -path '*logweave_attributes-*/out/logweave_engine-unity/unit*.o' | wc -l)
echo "the engine was compiled as $units unity unit(s)"
exit "$status"
