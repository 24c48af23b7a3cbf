#!/usr/bin/env bash
# The trace-file example and its timeline page in a real browser: runs `cargo run --example
# timeline`, reads both files back with Python's JSON parser, loads the page in headless
# Chromium (Debian's package, installed when missing; a `chromium` on PATH, or CHROMIUM), checks
# that the drawn elements hold the spans' names and the threads' names, and saves a screenshot,
# target/timeline/timeline.png, that a person can open.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# shellcheck source=lib/debian.sh
. scripts/lib/debian.sh

browser=${CHROMIUM:-$(command -v chromium || true)}
if [ -z "$browser" ]; then
  ensure_packages chromium
  browser=$(command -v chromium)
fi
"$browser" --version

cargo run -q -j "${JOBS:-4}" --example timeline
out=$root/target/timeline
for f in trace.json timeline.html; do
  python3 tests/support/trace_summary.py "$out/$f" >"$out/$f.summary"
  echo "$f: $(wc -l <"$out/$f.summary") events read back"
done
cmp "$out/trace.json.summary" "$out/timeline.html.summary"

# A fresh profile, nothing fetched; as root Chromium needs --no-sandbox to start at all.
flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
  --disable-component-update --disable-sync --user-data-dir="$(mktemp -d)"
  --window-size=1400,700 --virtual-time-budget=3000)
[ "$(id -u)" -ne 0 ] || flags+=(--no-sandbox)
page="file://$out/timeline.html"
"$browser" "${flags[@]}" --dump-dom "$page" 2>"$out/chromium.log" >"$out/timeline.dom.html"
"$browser" "${flags[@]}" --screenshot="$out/timeline.png" "$page" 2>>"$out/chromium.log" >/dev/null

python3 - "$out/timeline.dom.html" <<'PY'
import re, sys
dom = open(sys.argv[1], encoding="utf-8").read()
spans = re.findall(r'<div class="span" data-name="([^"]*)"[^>]*>([^<]*)</div>', dom)
threads = re.findall(r'<div class="thread-name"[^>]*>([^<]*)</div>', dom)
names = {name for name, _ in spans}
want = {"build_report", "load_rows", "parse_part", "summarise", "sum_row", "run_tasks", "render_page", "layout"}
assert want <= names, f"spans drawn: {sorted(names)}"
assert all(text.startswith(name + " ") for name, text in spans), "each span shows its name and duration"
assert {"main", "worker-0", "worker-1", "worker-2"} <= set(threads), f"threads drawn: {threads}"
# Each stretch of the two async tasks is drawn: three polls and a last one each.
assert sum(name == "render_page" for name, _ in spans) == 8, spans
print(f"page: {len(spans)} spans drawn on {len(threads)} threads")
PY
[ -s "$out/timeline.png" ] || { echo "no screenshot" >&2; exit 1; }
echo "screenshot: ${out#"$root"/}/timeline.png"
