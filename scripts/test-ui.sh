#!/usr/bin/env bash
# Tests of `#[instrument]` that need crates from outside this repository, or a whole crate of
# their own:
#
#   tests/ui           compile-fail and pass cases, checked through the compiler with trybuild
#   tests/deps         `#[instrument]` on `#[async_trait]` impls, and its compile-fail cases
#   tests/ui/editions  one instrumented crate built, tested and linted (clippy -D warnings)
#                      under editions 2018, 2021 and 2024, and a crate of its own under 2015
#                      (where `async`, `await`, `dyn` and `try` are identifiers)
#   tests/instrument_* the root package's integration tests, linted with clippy -D warnings
#
# trybuild and async-trait come from the system's packaged crates (Debian's librust-*-dev
# packages, installed under /usr/share/cargo/registry), used as a cargo directory source. The
# source is configured only here, in a CARGO_HOME of its own under the build directory, so
# that the nested cargo runs of trybuild see it too; nothing is changed for other builds.
#
# Usage: scripts/test-ui.sh [PART...]  run the parts (default: all), exit nonzero if anything
#                                      failed; PART is ui, deps, editions or clippy
#        TRYBUILD=overwrite scripts/test-ui.sh ui deps
#                                      rewrite the expected compiler output (*.stderr) of the
#                                      compile-fail cases; review the diff afterwards
#
# Environment: LW_UI_TARGET_DIR (build directory, default target/test-ui),
# LW_UI_REGISTRY (default /usr/share/cargo/registry), CARGO_BUILD_JOBS (default 8).
set -u -o pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
# shellcheck source=lib/debian.sh
. scripts/lib/debian.sh

parts=("$@")
if [ "${#parts[@]}" -eq 0 ]; then
    parts=(ui deps editions clippy)
fi
for part in "${parts[@]}"; do
    case "$part" in
        ui | deps | editions | clippy) ;;
        *)
            echo "error: unknown part '$part' (expected ui, deps, editions or clippy)" >&2
            exit 2
            ;;
    esac
done
wants() {
    local part
    for part in "${parts[@]}"; do
        [ "$part" = "$1" ] && return 0
    done
    return 1
}

registry="${LW_UI_REGISTRY:-/usr/share/cargo/registry}"
target_dir="${LW_UI_TARGET_DIR:-$here/target/test-ui}"
export CARGO_BUILD_JOBS="${CARGO_BUILD_JOBS:-8}"

say() { printf '\n==> %s\n' "$*"; }

have_crate() {
    compgen -G "$registry/$1-*/Cargo.toml" >/dev/null
}

# 1. The packaged crates.
if ! have_crate trybuild || ! have_crate async-trait; then
    ensure_packages librust-trybuild-dev librust-async-trait-dev || exit 1
fi
for crate in trybuild async-trait; do
    if ! have_crate "$crate"; then
        echo "error: no $crate crate under $registry" >&2
        exit 1
    fi
done

# 2. A CARGO_HOME whose only configuration is the directory source, offline.
CARGO_HOME=$(packaged_cargo_home "$target_dir/cargo-home" "$registry")
export CARGO_HOME
export CARGO_TARGET_DIR="$target_dir"
export CARGO_TERM_COLOR="${CARGO_TERM_COLOR:-never}"
# trybuild colours its report unless NO_COLOR is set (it does not follow CARGO_TERM_COLOR).
if [ "$CARGO_TERM_COLOR" = never ]; then
    export NO_COLOR=1
fi

# trybuild writes its project's configuration to `.cargo/config`, a name cargo deprecates in
# favour of `config.toml`. With `config` a link to `config.toml` (by its absolute path, which
# is what cargo looks for), trybuild's write lands in `config.toml` and cargo reads it without
# the warning.
trybuild_config_link() {
    local dir="$target_dir/tests/trybuild/$1/.cargo"
    mkdir -p "$dir"
    if [ ! -L "$dir/config" ]; then
        if [ -f "$dir/config" ]; then
            mv "$dir/config" "$dir/config.toml"
        fi
        ln -sfn "$dir/config.toml" "$dir/config"
    fi
}
# The packaged proc-macro2 (a dependency of async-trait and of trybuild's serde) does not
# build on current nightly compilers, and the expected compiler output is that of stable.
if command -v rustup >/dev/null && [ -z "${RUSTUP_TOOLCHAIN:-}" ]; then
    export RUSTUP_TOOLCHAIN=stable
fi

say "toolchain: $(rustc --version); registry: $registry; build directory: $target_dir"

failed=()
run() {
    local label="$1"
    shift
    say "$label"
    echo "+ $*"
    if ! "$@"; then
        failed+=("$label")
    fi
}

# 3. The runs.
if wants ui; then
    trybuild_config_link logweave_ui_tests
    run "compile-fail and pass cases (tests/ui)" \
        cargo test --manifest-path tests/ui/Cargo.toml
fi
if wants deps; then
    trybuild_config_link logweave_deps_tests
    run "async-trait tests (tests/deps)" \
        cargo test --manifest-path tests/deps/Cargo.toml
fi
if wants editions; then
    for edition in 2015 2018 2021 2024; do
        manifest="tests/ui/editions/e$edition/Cargo.toml"
        run "edition $edition: tests" cargo test --manifest-path "$manifest"
        run "edition $edition: clippy" \
            cargo clippy --manifest-path "$manifest" --all-targets -- -D warnings
    done
fi
if wants clippy; then
    # The tests may use newer Rust than the crate's rust-version (the msrv stage of
    # scripts/test.sh builds the generated code with the oldest compiler).
    run "root integration tests: clippy" \
        cargo clippy --manifest-path Cargo.toml -p logweave_attributes --test 'instrument_*' \
        -- -D warnings -A clippy::incompatible_msrv
fi

say "summary"
if [ "${#failed[@]}" -eq 0 ]; then
    echo "all passed"
    exit 0
fi
for label in "${failed[@]}"; do
    echo "FAILED: $label"
done
exit 1
