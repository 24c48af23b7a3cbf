#!/usr/bin/env bash
# What a call of an instrumented function costs when no collector wants its span, next to the
# same function without the attribute: builds examples/disabled_span.rs in the release profile
# and runs it. In one run, interleaved, it times SAMPLES samples of CALLS calls of each variant
# (plain; instrumented with no collector; instrumented under a collector that does not want
# the span's level) and prints, per variant, the median time of a call, its spread over the
# samples and the median difference to the plain call. See the example's documentation.
#
# Usage: scripts/bench-disabled-span.sh [SAMPLES [CALLS]]     (defaults 101 and 200000)
# Environment:
#   JOBS        cargo -j for the build (default 4)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cargo build --release --example disabled_span -j "${JOBS:-4}"
exec target/release/examples/disabled_span "$@"
