# shellcheck shell=bash
# Sourced by the scripts that check the crates of scripts/bench-expand.sh under callgrind.
#
#   bench_crates BENCH N TOOLCHAIN
#       writes the benchmark crates of N functions into BENCH (by `CALLGRIND=0 RUNS=1
#       scripts/bench-expand.sh N`) unless they are there already with N functions, then sets
#       the environment their checks run in: BENCH's own CARGO_HOME (the directory source of
#       the syn stack), no incremental state, no wrapper or flags of the caller's.
bench_crates() {
  local bench=$1 n=$2 toolchain=$3
  if [ ! -f "$bench/expanded/src/lib.rs" ] || [ ! -f "$bench/macro/src/lib.rs" ] ||
    [ "$(grep -c 'logweave_attributes::instrument' "$bench/macro/src/lib.rs")" -ne "$n" ]; then
    echo "writing the benchmark crates ($n functions)"
    mkdir -p "$bench"
    CALLGRIND=0 RUNS=1 LW_BENCH_DIR=$bench TOOLCHAIN=$toolchain scripts/bench-expand.sh "$n" \
      >"$bench/bench-expand.log" 2>&1 || { tail -20 "$bench/bench-expand.log" >&2; return 1; }
  fi
  export CARGO_HOME=$bench/cargo-home CARGO_INCREMENTAL=0 CARGO_TERM_COLOR=never
  unset RUSTC_WRAPPER RUSTC_WORKSPACE_WRAPPER RUSTFLAGS CARGO_ENCODED_RUSTFLAGS || true
}
