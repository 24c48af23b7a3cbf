# shellcheck shell=bash
# Sourced by the benchmark scripts that measure against the syn stack (syn 1.0.107 with `full`,
# quote 1.0.21, proc-macro2 1.0.47, as Debian 12 packages them). The crates come from Debian's
# librust-*-dev packages under /usr/share/cargo/registry (LW_REGISTRY), used as a cargo
# directory source that is configured only in a CARGO_HOME of the benchmark's own: nothing in
# the workspace, in ~/.cargo or in the project's dependencies changes.
#
#   syn_stack_packages            installs the three packages when one is missing (apt-get)
#   syn_stack_home DIR            writes DIR/cargo-home/config.toml (the directory source,
#                                 offline) and prints DIR/cargo-home: set CARGO_HOME to it for
#                                 the cargo commands that need the syn stack
#   syn_stack_build ROOT DIR JOBS builds the yardsticks of engine/bench/rust in the release
#                                 profile into DIR/target and prints the path of `syn-parse`
# shellcheck source=debian.sh
. "$(dirname "${BASH_SOURCE[0]}")/debian.sh"

syn_stack_packages() {
  ensure_packages librust-syn-dev librust-quote-dev librust-proc-macro2-dev
}

syn_stack_home() {
  packaged_cargo_home "$1/cargo-home" "${LW_REGISTRY:-/usr/share/cargo/registry}"
}

syn_stack_build() {
  local root=$1 dir=$2 jobs=$3 home
  syn_stack_packages
  home=$(syn_stack_home "$dir")
  if ! CARGO_HOME=$home cargo build -q --release --locked -j "$jobs" \
    --manifest-path "$root/engine/bench/rust/Cargo.toml" --target-dir "$dir/target" >&2; then
    echo "building the syn-stack yardsticks (engine/bench/rust) failed" >&2
    return 1
  fi
  printf '%s\n' "$dir/target/release/syn-parse"
}
