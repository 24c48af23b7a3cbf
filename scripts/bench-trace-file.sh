#!/usr/bin/env bash
# The cost of a span with the trace-file collector, beside the console printer's (to a sink) and
# no collector, measured in one run, rounds interleaved, release profile.
#   scripts/bench-trace-file.sh [ROUNDS]     (default 11)
set -euo pipefail
cd "$(dirname "$0")/.."
uptime
cargo run -q --release -p logweave --example collector_cost -- "${1:-11}"
