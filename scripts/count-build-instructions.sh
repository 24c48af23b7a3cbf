#!/usr/bin/env bash
# Instructions the C++ compiler executes to build the engine, unit by unit, counted by callgrind
# (a count that the load of a shared machine does not blur, unlike a time).
#
# A clean build of the macro crate records each unity unit the build script compiles (its
# source and the compiler's command); then every unit is compiled again under
# `valgrind --tool=callgrind --trace-children=yes`, counting the instructions of the driver and
# of every process it starts (cc1plus, the assembler), once with the build script's command and
# once more with each set of flags given with --vs added to it. Prints, per unit, its sources,
# the instructions, the size of its object's text, and each variant's ratio to the command as it
# is; then the totals and the slowest unit (what a build waits for when the units run at once).
#
# Usage: scripts/count-build-instructions.sh [--units N] [--vs "FLAGS"]...
#   --units N   the engine split into N units (1 to 8; default 8): the crate is built with
#               `cargo build -j N`, and a clean build of it alone has N - 1 tokens free
#   --vs FLAGS  a variant: FLAGS added after the build script's own flags (repeatable), e.g.
#               --vs -fno-rtti --vs "-fno-ipa-modref -fno-ipa-pure-const"
# Environment:
#   JOBS          callgrind runs at once (default 4); a unit takes about 45 times its compile time
#   CXX           the C++ compiler (default c++)
#   PROFILE       dev or release (default dev: -Og, as a user's build; release: -O1)
#   LW_BENCH_DIR  scratch directory (default target/count-build-instructions)
# Needs valgrind.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

units=8
variants=()
while [ $# -gt 0 ]; do
  case $1 in
    --units)
      units=${2:?--units needs a number}
      shift 2
      ;;
    --vs)
      variants+=("${2?--vs needs flags}")
      shift 2
      ;;
    -h | --help)
      sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "unknown argument: $1" >&2
      exit 2
      ;;
  esac
done
case $units in
  [1-8]) ;;
  *)
    echo "--units: 1 to 8, not $units" >&2
    exit 2
    ;;
esac
command -v valgrind >/dev/null || { echo "valgrind is needed" >&2; exit 1; }
jobs=${JOBS:-4}
bench=${LW_BENCH_DIR:-$root/target/count-build-instructions}
profile_args=()
[ "${PROFILE:-dev}" = release ] && profile_args=(--release)

rm -rf "$bench"
mkdir -p "$bench/units"
# The wrapper keeps a copy of each unit and its command (one argument a line), then compiles.
cat >"$bench/record-cxx.sh" <<'EOF'
#!/usr/bin/env bash
src=
for a in "$@"; do
  case $a in *.cpp) src=$a ;; esac
done
if [ -n "$src" ]; then
  name=$(basename "$src" .cpp)
  cp "$src" "$LW_RECORD/$name.cpp"
  printf '%s\n' "$@" >"$LW_RECORD/$name.args"
fi
exec "$@"
EOF
chmod +x "$bench/record-cxx.sh"
unset RUSTC_WRAPPER RUSTC_WORKSPACE_WRAPPER CARGO_BUILD_RUSTC_WRAPPER CARGO_TARGET_DIR \
  CARGO_BUILD_TARGET_DIR MAKEFLAGS CARGO_MAKEFLAGS MFLAGS CARGO_BUILD_JOBS || true
LW_RECORD=$bench/units CXX="$bench/record-cxx.sh ${CXX:-c++}" CARGO_INCREMENTAL=0 \
  cargo build -q -j "$units" "${profile_args[@]}" --target-dir "$bench/target" \
  -p logweave_attributes
found=$(find "$bench/units" -name '*.args' | wc -l)
[ "$found" -gt 0 ] || { echo "the build compiled no unit" >&2; exit 1; }

# count UNIT VARIANT_INDEX: "UNIT INDEX INSTRUCTIONS TEXT" (index 0 is the command as it is).
count() {
  local unit=$1 index=$2 dir args=() extra=()
  dir=$bench/run/$unit.$index
  mkdir -p "$dir"
  mapfile -t args <"$bench/units/$unit.args"
  if [ "$index" -gt 0 ]; then
    read -ra extra <<<"${variants[$((index - 1))]}"
  fi
  # The recorded command with the variant's flags before the source, the object in $dir.
  local cmd=() skip=0 a
  for a in "${args[@]}"; do
    if [ "$skip" -eq 1 ]; then skip=0; continue; fi
    case $a in
      -o) skip=1 ;;
      *.cpp) cmd+=("${extra[@]}" "$bench/units/$unit.cpp") ;;
      *) cmd+=("$a") ;;
    esac
  done
  cmd+=(-o "$dir/unit.o")
  valgrind --tool=callgrind --trace-children=yes --cache-sim=no --branch-sim=no \
    --callgrind-out-file="$dir/callgrind.%p" "${cmd[@]}" 2>"$dir/log" \
    || { echo "$unit: the compile failed under valgrind (see $dir/log)" >&2; return 1; }
  local n text
  n=$(awk '/Collected :/ { s += $NF } END { printf "%.0f", s }' "$dir/log")
  text=$(size -A "$dir/unit.o" | awk '$1 == ".text" || $1 ~ /^\.text\./ { s += $2 } END { print s + 0 }')
  echo "$unit $index $n $text"
}
export -f count
export bench
declare -p variants >"$bench/variants.sh"

for u in "$bench"/units/*.args; do
  u=$(basename "$u" .args)
  for i in $(seq 0 "${#variants[@]}"); do
    echo "$u $i"
  done
done >"$bench/runs.txt"
# shellcheck disable=SC2016 # expanded by the shell that xargs starts
xargs -P "$jobs" -n 2 bash -c 'source "$bench/variants.sh"; count "$@"' _ \
  <"$bench/runs.txt" >"$bench/counts.txt"

echo "engine units: $found (${PROFILE:-dev}), compiler: $(${CXX:-c++} --version | head -1)"
echo "command: $(awk '/\.cpp$/ || $0 == "-o" || $0 == "-MF" { skip = ($0 != "-o" && $0 != "-MF") ? 0 : 1; next } skip { skip = 0; next } { printf "%s ", $0 }' "$bench/units/unit0.args")"
for i in "${!variants[@]}"; do
  echo "variant $((i + 1)): ${variants[$i]}"
done
python3 - "$bench" "${#variants[@]}" <<'EOF'
import pathlib, re, sys
bench, nvar = pathlib.Path(sys.argv[1]), int(sys.argv[2])
rows = {}
for line in (bench / "counts.txt").read_text().split("\n"):
    if line:
        unit, index, n, text = line.split()
        rows.setdefault(unit, {})[int(index)] = (int(n), int(text))
src_root = str(pathlib.Path(sys.argv[0]).resolve().parent)
def members(unit):
    text = (bench / "units" / f"{unit}.cpp").read_text()
    names = re.findall(r'#include "(?:.*?/engine/src/)?([^"]+)"', text)
    return " ".join(names)
head = "| unit | instructions | text |" + "".join(f" variant {i} |" for i in range(1, nvar + 1))
print()
print(head + " sources |")
print("|" + " --- |" * (nvar + 4))
order = sorted(rows, key=lambda u: int(re.sub(r"\D", "", u) or 0))
for u in order:
    n, t = rows[u][0]
    cells = "".join(f" {rows[u][i][0] / n:.4f} |" for i in range(1, nvar + 1))
    print(f"| {u} | {n / 1e9:.3f} G | {t} |{cells} {members(u)} |")
tot = [sum(rows[u][i][0] for u in rows) for i in range(nvar + 1)]
top = [max(rows[u][i][0] for u in rows) for i in range(nvar + 1)]
print()
print(f"total: {tot[0] / 1e9:.3f} G instructions; slowest unit {top[0] / 1e9:.3f} G")
for i in range(1, nvar + 1):
    print(f"variant {i}: total {tot[i] / 1e9:.3f} G ({tot[i] / tot[0]:.4f}), slowest unit {top[i] / 1e9:.3f} G ({top[i] / top[0]:.4f})")
EOF
