# Sourced by the scripts that read the standard library's sources. `std_corpus ROOT` prints
# ROOT/target/corpus/std, extracting it first from the toolchain's bundled sources when it is
# missing (with the shared tool `std-corpus`, under LW_SHARED, default /work/shared).
std_corpus() {
  local corpus=$1/target/corpus/std
  if [ ! -d "$corpus" ]; then
    echo "generating the standard-library corpus in $corpus" >&2
    rm -rf "$corpus.tmp"
    "${LW_SHARED:-/work/shared}/tools/std-corpus" "$corpus.tmp" >&2
    mv "$corpus.tmp" "$corpus"
  fi
  printf '%s\n' "$corpus"
}
