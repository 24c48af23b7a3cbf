#!/usr/bin/env bash
# The command line of `logweave-expand`: help and version, modes, options, exit status, the compiler-style
# diagnostics, files printed unchanged or with the expansions in place, `--only`, standard
# input, rustfmt on PATH, missing or failing, files with a byte order mark, `--annotate`,
# and that logweave/tests/expanded/expansion.rs is the expansion of the annotated file beside
# it (LW_UPDATE_GOLDEN=1 rewrites it).
#
# The cases run against both builds of the tool: the engine's CMake build, and the one that
# `cargo install --path logweave-expand` puts, freshly, into a temporary root (found there on
# PATH, then tested like the other).
#
# Usage: scripts/test-cli.sh [--no-install]    (--no-install: the CMake build's tool alone)
# Environment:
#   LW_EXPAND         the CMake build's binary (default target/engine/release/logweave-expand)
#   JOBS              cargo install's parallel jobs (default: cargo's)
#   LW_INSTALL_TARGET cargo install's build directory (default target/cli-install; kept, so
#                     that a second run only links)
#   LW_UPDATE_GOLDEN  1: rewrite logweave/tests/expanded/expansion.rs from the expansion made
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${LW_CLI_CASES_ONLY:-}" ]; then
  install=1
  case "${1:-}" in
    --no-install) install=0 ;;
    "") ;;
    *) echo "usage: scripts/test-cli.sh [--no-install]" >&2; exit 2 ;;
  esac
  status=0
  echo "=== the CMake build: ${LW_EXPAND:-$root/target/engine/release/logweave-expand}"
  LW_CLI_CASES_ONLY=1 bash "$0" || status=1
  if [ "$install" -eq 1 ]; then
    prefix=$(mktemp -d)
    trap 'rm -rf "$prefix"' EXIT
    echo
    echo "=== cargo install --path logweave-expand --root $prefix"
    # The toolchain's own cargo home and registry are left alone; nothing is fetched.
    cargo install --offline --quiet ${JOBS:+-j "$JOBS"} --path "$root/logweave-expand" --root "$prefix" \
      --target-dir "${LW_INSTALL_TARGET:-$root/target/cli-install}"
    found=$(PATH="$prefix/bin:$PATH" command -v logweave-expand)
    [ "$found" = "$prefix/bin/logweave-expand" ] || { echo "FAIL: not on PATH from $prefix/bin (found: ${found:-nothing})"; exit 1; }
    printf '#[instrument]\nfn f() {}\n' >"$prefix/f.rs"
    if ! PATH="$prefix/bin:$PATH" logweave-expand --raw "$prefix/f.rs" | grep -qF '"f"'; then
      echo "FAIL: the installed logweave-expand did not expand $prefix/f.rs"
      exit 1
    fi
    echo "installed: $found"
    LW_CLI_CASES_ONLY=1 LW_EXPAND="$found" bash "$0" || status=1
  fi
  exit "$status"
fi

expand=${LW_EXPAND:-$root/target/engine/release/logweave-expand}
[ -x "$expand" ] || { echo "no logweave-expand at $expand (set LW_EXPAND)" >&2; exit 2; }
expand=$(cd "$(dirname "$expand")" && pwd)/$(basename "$expand")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# --- PATH settings: `fmt` the caller's (with rustfmt), `bare` none, `broken` a rustfmt that
# always fails.
mkdir -p empty broken
printf '#!/bin/sh\ncat >/dev/null\nexit 1\n' >broken/rustfmt
chmod +x broken/rustfmt
have_rustfmt=0
if command -v rustfmt >/dev/null && echo 'fn f(){}' | rustfmt --edition 2021 >/dev/null 2>&1; then
  have_rustfmt=1
fi

# --- Fixtures ------------------------------------------------------------------------------

# No instrumented function: comments, odd spacing, tabs, CRLF, no final newline, the
# attribute only where it is not one (macro bodies, other paths, inner attributes).
printf '// header  comment\r\nfn  plain( ) {}\t// odd\r\n\r\nmacro_rules! m { () => { #[instrument] fn f() {} } }\n#[other::instrument] fn g() {}\nfn h() { #![instrument] }\n/* end */' >plain.rs

cat >expanded.rs <<'EOF'
//! The crate.
use logweave_attributes::instrument;

// --- kept as written ---
fn   untouched ( ) { }   // odd spacing kept

mod shop {
    /// Adds one.
    #[instrument(ret)]
    pub fn add_one(x: u32) -> u32 {
        // the body's comment
        let y = x + 1; // trailing
        let z = y;
        /* own line */
        z
    }

    pub struct Counter;

    impl Counter {
        #[instrument(skip(self))]
        fn tick(&self) -> &'static str {
            "two
lines"
        }
    }
}

/* trailing block comment */
fn last() {}
EOF

# The macro's errors and warnings: a tab before the attribute, a non-ASCII character before
# the span, a const fn, a repeated option.
printf 'struct S;\nimpl S {\n\t#[instrument(name = "é", skip(nope))]\n\tfn m(&self) {}\n}\n#[instrument]\nconst fn c() {}\n#[logweave_attributes::instrument(level = "info", level = "warn")]\nfn d() {}\n#[instrument(bogus)]\nfn w() {}\n' >diag.rs
cat >diag.err <<'EOF'
diag.rs:3:32: error: attempting to skip non-existent parameter
  |
3 |     #[instrument(name = "é", skip(nope))]
  |                                   ^^^^

diag.rs:6:1: error: the `#[instrument]` attribute may not be used with `const fn`s
  |
6 | #[instrument]
  | ^^^^^^^^^^^^^

diag.rs:8:51: error: expected only a single `level` argument
  |
8 | #[logweave_attributes::instrument(level = "info", level = "warn")]
  |                                                   ^^^^^

diag.rs:10:14: warning: found unrecognized input, expected one of: `name`, string literal, `target`, `parent`, `follows_from`, `level`, `skip`, `skip_all`, `fields`, `err`, `ret`, `,`
   |
10 | #[instrument(bogus)]
   |              ^^^^^

EOF

printf '#[instrument(bogus)]\nfn w() {}\n' >warn.rs

# A long line: shown around the span.
{ for _ in $(seq 30); do printf 'fn a() {} '; done; printf '#[instrument(skip(zz))] fn f() {}\n'; } >long.rs

printf 'fn f() {\n    let s = "abc;\n}\n' >lexerr.rs
cat >lexerr.err <<'EOF'
lexerr.rs:2:13: error: unterminated double quote string
  |
2 |     let s = "abc;
  |             ^

EOF

# The engine's grammar does not read it; the attribute is found by its tokens.
printf 'fn f() { let = ; }\n#[instrument] fn g() {}\n' >noparse.rs

cat >only.rs <<'EOF'
struct A;
struct B;
impl A {
    #[instrument]
    fn new() -> A { A }
}
impl B {
    #[instrument(skip(nope))]
    fn new() -> B { B }
}
#[instrument(bogus)]
fn outer() {
    #[instrument]
    fn inner() {}
    inner()
}
#[instrument]
#[instrument(name = "twice")]
fn double() {}
#[instrument]
fn r#match() {}
EOF

# Impl blocks that carry the attribute: their methods are found by --only, all but the const
# fn, and the one with an attribute of its own once; the block's error is theirs.
cat >impl.rs <<'EOF'
mod shop {
    pub struct Till<T>(T);

    #[instrument(skip(self, nope))]
    impl<T> Till<T> {
        // opens it
        fn open(&self) {}
        const fn size() -> usize { 1 }
        #[instrument(name = "own")]
        fn close(&self) {}
        fn count(&self) -> usize { fn helper() {} 0 }
    }
}
#[instrument]
impl Clone for shop::Till<u8> {
    fn clone(&self) -> Self { shop::Till(0) }
}
EOF

# CRLF lines and a byte order mark: the expansion's lines end with CRLF too.
printf '\xef\xbb\xbf// bom\r\nmod m {\r\n    #[instrument]\r\n    fn f() {\r\n        // c\r\n        1;\r\n    }\r\n}\r\n' >crlf.rs

# A byte order mark: not part of the first line, whose columns count from after it, as the
# compiler's do. bom-less.rs is the same file without it.
printf '\xef\xbb\xbf#[instrument(skip(nope))] fn f() { let s = "\xc3\xa9"; }\n#[instrument(bogus)]\nfn g() {}\n' >bom.rs
tail -c +4 bom.rs >bom-less.rs
cat >bom.err <<'EOF'
bom.rs:1:19: error: attempting to skip non-existent parameter
  |
1 | #[instrument(skip(nope))] fn f() { let s = "é"; }
  |                   ^^^^

bom.rs:2:14: warning: found unrecognized input, expected one of: `name`, string literal, `target`, `parent`, `follows_from`, `level`, `skip`, `skip_all`, `fields`, `err`, `ret`, `,`
  |
2 | #[instrument(bogus)]
  |              ^^^^^

EOF
printf '\xef\xbb\xbf  "abc' >bom-lexerr.rs
cat >bom-lexerr.err <<'EOF'
bom-lexerr.rs:1:3: error: unterminated double quote string
  |
1 |   "abc
  |   ^

EOF
"$expand" --dump-tokens --spans bom-less.rs >bom-less.tokens

# --annotate: every function with a body gets the attribute after its own attributes, at any
# depth; declarations, const fns and macro bodies are left alone; the rest byte for byte
# (non-ASCII text before a function, CRLF lines, tabs).
printf '//! \xc3\xa9t\xc3\xa9\r\n/// doc\r\n#[inline]\r\npub(crate) fn a(x: u8) -> u8 { fn inner() {} x }\r\nconst fn c() {}\npub const unsafe fn cu() {}\nstruct S;\nimpl S {\n\tpub async unsafe fn m(&self) { let _ = || { fn deep() {} }; }\n\tfn decl();\n}\ntrait T { fn req(&self); fn def(&self) {} }\nextern "C" { fn ext(); }\nmacro_rules! m { () => { fn in_macro() {} } }\nmod inner { #[cfg(test)] fn t() { let s = "\xe2\x82\xac"; struct L; impl L { fn l() {} } } }\nfn last() {}' >annotate.rs
printf '//! \xc3\xa9t\xc3\xa9\r\n/// doc\r\n#[inline]\r\n#[x::y(skip_all)] pub(crate) fn a(x: u8) -> u8 { #[x::y(skip_all)] fn inner() {} x }\r\nconst fn c() {}\npub const unsafe fn cu() {}\nstruct S;\nimpl S {\n\t#[x::y(skip_all)] pub async unsafe fn m(&self) { let _ = || { #[x::y(skip_all)] fn deep() {} }; }\n\tfn decl();\n}\ntrait T { fn req(&self); #[x::y(skip_all)] fn def(&self) {} }\nextern "C" { fn ext(); }\nmacro_rules! m { () => { fn in_macro() {} } }\nmod inner { #[cfg(test)] #[x::y(skip_all)] fn t() { let s = "\xe2\x82\xac"; struct L; impl L { #[x::y(skip_all)] fn l() {} } } }\n#[x::y(skip_all)] fn last() {}' >annotate.want

# Edition 2015: `try`, `async` and `await` are names.
printf 'mod try;\nfn f() -> Result<(), ()> { try!(Ok(())); let async = 1; x.await; Ok(()) }\n' >e2015.rs
printf 'mod try;\n#[x] fn f() -> Result<(), ()> { try!(Ok(())); let async = 1; x.await; Ok(()) }\n' >e2015.want

# --- The runner ----------------------------------------------------------------------------

cases=0
failed=0
skipped=0
rc=0

# run PATHMODE STDIN ARGS...: runs the tool in $work; sets rc, leaves out and err. PATHMODE
# `full` is `bare` with the output going to /dev/full.
run() {
  local mode=$1 stdin=$2 path to=out
  shift 2
  case $mode in
    fmt) path=$PATH ;;
    bare) path=$work/empty ;;
    broken) path=$work/broken ;;
    full) path=$work/empty to=/dev/full; : >out ;;
  esac
  set +e
  PATH=$path "$expand" "$@" <"${stdin:-/dev/null}" >"$to" 2>err
  rc=$?
  set -e
}

lexed() { "$expand" --dump-tokens "$1" | sed -e 's/ joint$//' -e 's/ alone$//'; }

# check WANT: one expectation on the last run; prints why and fails if it does not hold.
#   out=FILE / err=FILE    the output is FILE byte for byte
#   out~TEXT / err~TEXT    the output has TEXT
#   out!TEXT / err!TEXT    the output does not have TEXT
#   out^LINE / err^LINE    the output has LINE as a whole line
#   out-empty / err-empty
#   out-lines=N / err-lines=N  the output has N lines
#   rustfmt-clean          rustfmt leaves the output as it is
#   crlf                   every line of the output ends with CRLF
#   tokens-of=FILE         the output lexes to the tokens of `--raw FILE` (spacing aside)
#   fmt-tokens-of=FILE     the same for the output without rustfmt, formatted as a whole by
#                          rustfmt (which adds and drops trailing commas): the snippets went
#                          to the right places
check() {
  local want=$1 stream
  case $want in
    out*) stream=out ;;
    err*) stream=err ;;
  esac
  case $want in
    out=* | err=*) cmp -s "$stream" "${want#*=}" || { echo "  $stream differs from ${want#*=}:"; diff "${want#*=}" "$stream" | head -20 | sed 's/^/    /'; return 1; } ;;
    out~* | err~*) grep -qF -- "${want#*~}" "$stream" || { echo "  $stream lacks: ${want#*~}"; return 1; } ;;
    out!* | err!*) ! grep -qF -- "${want#*!}" "$stream" || { echo "  $stream has: ${want#*!}"; return 1; } ;;
    out^* | err^*) grep -qxF -- "${want#*^}" "$stream" || { echo "  $stream lacks the line: ${want#*^}"; return 1; } ;;
    out-empty | err-empty) [ ! -s "$stream" ] || { echo "  $stream is not empty:"; head -5 "$stream" | sed 's/^/    /'; return 1; } ;;
    out-lines=* | err-lines=*) [ "$(wc -l <"$stream")" -eq "${want#*=}" ] || { echo "  $stream has $(wc -l <"$stream") lines, not ${want#*=}"; return 1; } ;;
    crlf) ! grep -qv $'\r$' out || { echo "  out has lines without CR:"; grep -nv $'\r$' out | head -5 | sed 's/^/    /'; return 1; } ;;
    rustfmt-clean) cp out clean.rs; rustfmt --edition 2021 --check clean.rs >/dev/null 2>&1 || { echo "  rustfmt would change the output:"; rustfmt --edition 2021 --check clean.rs 2>&1 | head -20 | sed 's/^/    /'; return 1; } ;;
    tokens-of=*) cp out spliced.rs; "$expand" --raw "${want#*=}" >raw.rs 2>/dev/null || true
      cmp -s <(lexed spliced.rs) <(lexed raw.rs) || { echo "  the tokens differ from --raw ${want#*=}:"; diff <(lexed raw.rs) <(lexed spliced.rs) | head -10 | sed 's/^/    /'; return 1; } ;;
    fmt-tokens-of=*) cp out spliced.rs; PATH=$work/empty "$expand" "${want#*=}" 2>/dev/null | rustfmt --edition 2021 >whole.rs 2>/dev/null || true
      cmp -s <(lexed spliced.rs) <(lexed whole.rs) || { echo "  the tokens differ from rustfmt's of the whole file:"; diff <(lexed whole.rs) <(lexed spliced.rs) | head -10 | sed 's/^/    /'; return 1; } ;;
    *) echo "  unknown check $want"; return 1 ;;
  esac
}

# t NAME STATUS PATHMODE STDIN ARGS CHECK...: ARGS is split at spaces.
t() {
  local name=$1 status=$2 mode=$3 stdin=$4 args=$5
  shift 5
  cases=$((cases + 1))
  if [ "$mode" = fmt ] && [ "$have_rustfmt" -eq 0 ]; then
    skipped=$((skipped + 1))
    echo "skip: $name (no rustfmt)"
    return 0
  fi
  # shellcheck disable=SC2086
  run "$mode" "$stdin" $args
  local bad=0 want
  if [ "$rc" -ne "$status" ]; then
    echo "  exit $rc, expected $status"
    bad=1
  fi
  for want in "$@"; do
    check "$want" || bad=1
  done
  if [ "$bad" -ne 0 ]; then
    failed=$((failed + 1))
    echo "FAIL: $name  (logweave-expand $args, PATH $mode)"
    sed 's/^/    err: /' err | head -10
  else
    echo "ok:   $name"
  fi
}

# --- Cases ---------------------------------------------------------------------------------

# Help and usage.
t 'help'                           0 bare '' '--help' 'err-empty' 'out~--annotate ATTR' 'out^usage: logweave-expand [--only NAME]... FILE' 'out^       logweave-expand --help | --version' 'out~--dump-tokens' 'out~--reprint' 'out~--spans' 'out~--raw' 'out~--only NAME' 'out~FILE `-` reads standard input' 'out~Exit status:' 'out~  3  --only' 'out~-V, --version'
t 'help, short'                    0 bare '' '-h plain.rs' 'out~Exit status:'
version=$(sed -n 's/^version = "\(.*\)"$/\1/p' "$root/logweave-expand/Cargo.toml" | head -1)
printf 'logweave-expand %s\n' "$version" >version.want
t '--version: the crate'"'"'s'       0 bare '' '--version' 'out=version.want' 'err-empty'
t '-V, with a FILE'                0 bare '' '-V plain.rs' 'out=version.want' 'err-empty'
t 'no FILE'                        2 bare '' '' 'out-empty' 'err~no FILE given' 'err~usage:'
t 'two FILEs'                      2 bare '' 'plain.rs plain.rs' 'out-empty' 'err~more than one FILE'
t 'unknown option'                 2 bare '' '--bogus plain.rs' 'err~unknown option --bogus' 'err~--help'
t '--only without NAME'            2 bare '' 'plain.rs --only' 'err~--only needs a NAME'
t '--only with a mode'             2 bare '' '--reprint --only f plain.rs' 'err~--only is for expanding'
t '--raw with a mode'              2 bare '' '--dump-tokens --raw plain.rs' 'err~--raw is for expanding'
t '--spans without a mode'         2 bare '' '--spans plain.rs' 'err~--spans needs'
t '--raw --spans: token records'   0 bare '' '--raw --spans plain.rs' 'err-empty' 'out~ @'
t 'two modes'                      2 bare '' '--dump-tokens --reprint plain.rs' 'err~more than one mode'
t 'unreadable FILE'                2 bare '' 'missing.rs' 'out-empty' 'err~cannot read missing.rs'
t 'a directory as FILE'            2 bare '' 'empty' 'out-empty' 'err~cannot read empty: Is a directory'
t 'a FILE after --'                2 bare '' '-- --x.rs' 'err~cannot read --x.rs'

# Files without instrumented functions: byte for byte.
t 'unchanged, rustfmt on PATH'     0 fmt  '' 'plain.rs' 'out=plain.rs' 'err-empty'
t 'unchanged, no rustfmt'          0 bare '' 'plain.rs' 'out=plain.rs' 'err-empty'
t 'unchanged, standard input'      0 bare plain.rs '-' 'out=plain.rs' 'err-empty'
t 'unchanged, empty file'          0 bare /dev/null '-' 'out-empty' 'err-empty'

# Expansions in place, the rest as written.
t 'expanded, rustfmt'              0 fmt  '' 'expanded.rs' 'err-empty' \
  'out^//! The crate.' 'out^// --- kept as written ---' 'out^fn   untouched ( ) { }   // odd spacing kept' \
  'out^/* trailing block comment */' 'out^fn last() {}' 'out!#[instrument' \
  'out^    /// Adds one.' 'out^    pub fn add_one(x: u32) -> u32 {' 'out^                // the body'"'"'s comment' \
  'out^                let y = x + 1; // trailing' 'out^                /* own line */' \
  'out^        fn tick(&self) -> &'"'"'static str {' 'out^lines"' \
  'fmt-tokens-of=expanded.rs'
sed -e 's/^fn   untouched ( ) { }   \/\/ odd spacing kept$/fn untouched() {} \/\/ odd spacing kept/' expanded.rs >expanded-clean.rs
t 'expanded, rustfmt: at the right indentation' 0 fmt '' 'expanded-clean.rs' 'rustfmt-clean' 'fmt-tokens-of=expanded-clean.rs'
t 'expanded, no rustfmt'           0 bare '' 'expanded.rs' 'err-empty' \
  'out^fn   untouched ( ) { }   // odd spacing kept' 'out^/* trailing block comment */' 'out!#[instrument' \
  'out~    #[doc = " Adds one."] pub fn add_one(x: u32) -> u32 { {} let __logweave_attr_span;' \
  'out!the body'"'"'s comment' 'out-lines=19' 'tokens-of=expanded.rs'
t 'expanded, rustfmt fails'        0 broken '' 'expanded.rs' 'err~note: rustfmt did not format the expansion of `add_one`' \
  'err~of `tick`' 'out~    #[doc = " Adds one."] pub fn add_one(x: u32) -> u32 { {}' 'tokens-of=expanded.rs'
t 'expanded, standard input'       0 fmt  expanded.rs '-' 'err-empty' 'out^    pub fn add_one(x: u32) -> u32 {' 'fmt-tokens-of=expanded.rs'
t 'CRLF lines, rustfmt'            0 fmt  '' 'crlf.rs' 'err-empty' 'crlf' 'out~// bom' 'out~        // c' 'fmt-tokens-of=crlf.rs'
t 'CRLF lines, no rustfmt'         0 bare '' 'crlf.rs' 'err-empty' 'crlf' 'out-lines=4' 'tokens-of=crlf.rs'
t '--raw'                          0 bare '' '--raw expanded.rs' 'err-empty' 'out-lines=2' \
  'out~:: logweave :: span ! (target : module_path ! () , :: logweave :: Level :: INFO , "add_one"' 'out!//'
t '--raw, rustfmt on PATH'         0 fmt  '' '--raw expanded.rs' 'out-lines=2'

# Diagnostics, as the compiler shows them.
t 'errors and warnings'            1 fmt  '' 'diag.rs' 'err=diag.err' 'out~compile_error!' 'out^struct S;'
t 'errors, no rustfmt'             1 bare '' 'diag.rs' 'err=diag.err'
t 'a warning alone'                0 bare '' 'warn.rs' 'err~warn.rs:1:14: warning: found unrecognized input' 'err^1 | #[instrument(bogus)]' 'err^  |              ^^^^^'
t 'a long line, cut'               1 bare '' 'long.rs' 'err~long.rs:1:319: error: attempting to skip non-existent parameter' \
  'err^1 | ...} fn a() {} fn a() {} fn a() {} fn a() {} #[instrument(skip(zz))] fn f() {}' \
  'err^  |                                                                ^^'
t 'standard input is <stdin>'      0 bare warn.rs '-' 'err~<stdin>:1:14: warning:'
t 'a lexing error'                 1 bare '' 'lexerr.rs' 'out-empty' 'err=lexerr.err'
t 'a lexing error, --dump-tokens'  1 bare '' '--dump-tokens lexerr.rs' 'out-empty' 'err=lexerr.err'
t 'not parsed: a warning'          0 bare '' 'noparse.rs' 'err~noparse.rs:1:14: warning: the file does not parse (expected pattern)' \
  'err^1 | fn f() { let = ; }' 'out^fn f() { let = ; }' 'out~fn g() { {}'
t 'not parsed: --reprint fails'    1 bare '' '--reprint noparse.rs' 'out-empty' 'err~noparse.rs:1:14: error: expected pattern' 'err^  |              ^'
t '--dump-tokens'                  0 bare '' '--dump-tokens --spans noparse.rs' 'err-empty' 'out^Ident fn @1:1'
t 'a byte order mark: diagnostics' 1 bare '' 'bom.rs' 'err=bom.err'
t 'a byte order mark: a lexing error' 1 bare '' 'bom-lexerr.rs' 'out-empty' 'err=bom-lexerr.err'
t 'a byte order mark: positions'   0 bare '' '--dump-tokens --spans bom.rs' 'err-empty' 'out=bom-less.tokens' 'out^Punct # alone @1:1'
t 'a byte order mark: kept'        1 bare '' 'bom.rs' 'out~'$'\xef\xbb\xbf''fn f() { {}'
t 'an unwritable output'           2 full '' 'plain.rs' 'err~cannot write'

# --only.
t '--only a function'              0 fmt  '' '--only add_one expanded.rs' 'err-empty' 'out^/// Adds one.' \
  'out^pub fn add_one(x: u32) -> u32 {' 'out^            // the body'"'"'s comment' 'out^            let y = x + 1; // trailing' 'out!fn tick' 'out!untouched'
t '--only a method'                0 fmt  '' '--only tick expanded.rs' 'out^fn tick(&self) -> &'"'"'static str {' 'out!add_one' 'out^lines"'
t '--only Type::name'              0 fmt  '' '--only Counter::tick expanded.rs' 'out^fn tick(&self) -> &'"'"'static str {'
t '--only module::Type::name'      0 fmt  '' '--only=shop::Counter::tick expanded.rs' 'out^fn tick(&self) -> &'"'"'static str {'
t '--only, no rustfmt'             0 bare '' '--only add_one expanded.rs' 'out-lines=1' 'out~#[doc = " Adds one."] pub fn add_one('
t '--only --raw'                   0 bare '' '--raw --only add_one expanded.rs' 'out-lines=1' 'out~# [doc = " Adds one."] pub fn add_one (x : u32)'
t '--only, standard input'         0 bare expanded.rs '--only tick -' 'out~fn tick(& self)'
t '--only, wrong owner'            3 bare '' '--only Other::tick expanded.rs' 'out-empty' \
  'err~no function `Other::tick` carries #[instrument] in expanded.rs (instrumented: `shop::add_one`, `shop::Counter::tick`)'
t '--only, none at all'            3 bare '' '--only f plain.rs' 'out-empty' 'err~(it has none)'
t '--only, same name twice'        1 bare '' '--only new only.rs' 'out-lines=3' 'out~fn new() -> A {' 'out~fn new() -> B {' \
  'err~only.rs:8:23: error: attempting to skip non-existent parameter' 'err!bogus'
t '--only, the one without error'  0 bare '' '--only A::new only.rs' 'out-lines=1' 'err-empty'
t '--only, two names'              0 bare '' '--only A::new --only inner only.rs' 'out-lines=3'
t '--only, a nested function'      0 fmt  '' '--only inner only.rs' 'out^fn inner() {' 'out!fn outer' 'out~"inner"' 'err-empty'
t '--only, its outer function'     0 fmt  '' '--only outer only.rs' 'out^fn outer() {' 'out~"inner"' 'err~only.rs:11:14: warning:'
t '--only, a raw identifier'       0 bare '' '--only match only.rs' 'out~fn r#match()' 'err-empty'
t '--only, two attributes'         0 fmt  '' '--only double only.rs' 'out~"twice"' 'out~"double"'
t '--only, a method of an instrumented impl' 1 fmt '' '--only Till::open impl.rs' 'out^fn open(&self) {' 'out^// opens it' 'out~"open"' \
  'out!fn count' 'out!impl' 'err~impl.rs:4:29: error: attempting to skip non-existent parameter'
t '--only, two methods of one impl: its error once' 1 bare '' '--only shop::Till::open --only count impl.rs' 'out-lines=3' \
  'out~fn open(& self)' 'out~fn count(& self) -> usize' 'err^impl.rs:4:29: error: attempting to skip non-existent parameter' 'err-lines=5'
t '--only, a method with its own attribute' 0 bare '' '--only close impl.rs' 'out-lines=1' 'out~"own"' 'out!"close"' 'err-empty'
t '--only, a method of a trait impl' 0 bare '' '--only Till::clone impl.rs' 'out-lines=1' 'out~"clone"' 'err-empty'
t '--only, not the const fn'       3 bare '' '--only size impl.rs' 'out-empty' \
  'err~(instrumented: `shop::Till::close`, `shop::Till::open`, `shop::Till::count`, `Till::clone`)'
t '--only, not a function in a method' 3 bare '' '--only helper impl.rs' 'out-empty'

# The byte order mark against the compiler: rustc's own report of the lexing error (position
# and the line shown), and the compiler's tokens of the file (which the reference tool reads
# without the mark; the compiler drops it) against ours of the file with it.
against_compiler() {  # also a plain named check: NAME COMMAND...
  local name=$1
  shift
  cases=$((cases + 1))
  if "$@"; then
    echo "ok:   $name"
  else
    failed=$((failed + 1))
    echo "FAIL: $name"
  fi
}
rustc_agrees_on_bom() {
  rustc --edition 2021 --crate-type lib --emit=metadata -o rustc.out bom-lexerr.rs 2>rustc.err && return 1
  "$expand" bom-lexerr.rs >/dev/null 2>err || true
  local theirs ours
  theirs=$(sed -n 's/^ *--> bom-lexerr\.rs:\([0-9]*:[0-9]*\)$/\1/p' rustc.err | head -1)
  ours=$(sed -n 's/^bom-lexerr\.rs:\([0-9]*:[0-9]*\): .*/\1/p' err | head -1)
  [ -n "$theirs" ] && [ "$theirs" = "$ours" ] || { echo "  rustc at ${theirs:-?}, logweave-expand at ${ours:-?}"; return 1; }
  cmp -s <(grep '^1 |' rustc.err) <(grep '^1 |' err) || { echo "  the line shown differs:"; grep '^1 |' rustc.err err | sed 's/^/    /'; return 1; }
}
compiler_tokens_of_bom() {
  "$reference" --spans bom-less.rs >bom-compiler.tokens 2>reference.err || { echo "  the reference tool failed:"; head -5 reference.err | sed 's/^/    /'; return 1; }
  "$expand" --dump-tokens --spans bom.rs >bom.tokens
  cmp -s bom-compiler.tokens bom.tokens || { echo "  the tokens differ:"; diff bom-compiler.tokens bom.tokens | head -10 | sed 's/^/    /'; return 1; }
}
# --help: the options of expanding first; every testing mode only in the section after them.
help_sections() {
  "$expand" --help >help.txt
  local options testing flag first
  options=$(grep -n '^Options:$' help.txt | cut -d: -f1)
  testing=$(grep -n '^Testing modes' help.txt | cut -d: -f1)
  [ -n "$options" ] && [ -n "$testing" ] && [ "$options" -lt "$testing" ] || { echo "  no Options: before Testing modes"; return 1; }
  for flag in --raw --dump-tokens --reprint --annotate --spans --edition; do
    first=$(grep -n -e "$flag" help.txt | head -1 | cut -d: -f1)
    [ -n "$first" ] && [ "$first" -gt "$testing" ] || { echo "  $flag stands before the testing modes (line ${first:-none})"; return 1; }
  done
}
against_compiler '--help: the testing modes in a section of their own' help_sections

if command -v rustc >/dev/null; then
  against_compiler 'a byte order mark: rustc reports the same place' rustc_agrees_on_bom
else
  skipped=$((skipped + 1)); echo "skip: rustc's report of a file with a byte order mark (no rustc)"
fi
reference=${LW_SHARED:-/work/shared}/tools/rustc-tokens/dump
if [ -x "$reference" ]; then
  against_compiler 'a byte order mark: the compiler'"'"'s tokens' compiler_tokens_of_bom
else
  skipped=$((skipped + 1)); echo "skip: the compiler's tokens of a file with a byte order mark (no $reference)"
fi

# --annotate.
t '--annotate'                     0 bare '' '--annotate x::y(skip_all) annotate.rs' 'out=annotate.want' 'err-empty'
t '--annotate=ATTR, standard input' 0 bare annotate.rs '--annotate=x::y(skip_all) -' 'out=annotate.want' 'err-empty'
t '--annotate, a file that does not parse' 1 bare '' '--annotate x noparse.rs' 'out-empty' 'err~noparse.rs:1:14: error: expected pattern'
t '--annotate without ATTR'        2 bare '' 'plain.rs --annotate' 'out-empty' 'err~--annotate needs an ATTR'
t '--annotate, an ATTR that does not lex' 2 bare '' '--annotate x( plain.rs' 'out-empty' 'err~--annotate needs an ATTR'
t '--annotate with another mode'   2 bare '' '--reprint --annotate x plain.rs' 'err~more than one mode'
t '--annotate with --spans'        2 bare '' '--annotate x --spans plain.rs' 'err~--spans needs'
t '--annotate with --only'         2 bare '' '--annotate x --only f plain.rs' 'err~--only is for expanding'
t '--annotate --edition 2015'     0 bare '' '--annotate x --edition 2015 e2015.rs' 'out=e2015.want' 'err-empty'
# The grammar reads `try`, `async` and `await` as names where their construct cannot stand,
# whatever the edition.
t '--annotate, 2015 read as 2021'  0 bare '' '--annotate x --edition=2021 e2015.rs' 'out=e2015.want' 'err-empty'
t '--edition, an unknown year'     2 bare '' '--annotate x --edition 2016 e2015.rs' 'err~--edition 2016: expected 2015, 2018, 2021 or 2024'
t '--edition without --annotate'   2 bare '' '--edition 2015 e2015.rs' 'err~--edition is for --annotate'

# The expansion that logweave/tests/expanded.rs runs against the test collector is the tool's
# expansion of the annotated source beside it (`--raw`), formatted by rustfmt: the same tokens
# as rustfmt's formatting of the expansion made now (rustfmt drops and adds commas, so the
# raw tokens are not compared). LW_UPDATE_GOLDEN=1 rewrites it.
golden_is_the_expansion() {
  local annotated=$root/logweave/tests/expanded/annotated.rs golden=$root/logweave/tests/expanded/expansion.rs
  "$expand" --raw "$annotated" >golden-raw.rs 2>golden.err || { echo "  logweave-expand failed:"; head -10 golden.err | sed 's/^/    /'; return 1; }
  [ ! -s golden.err ] || { echo "  logweave-expand reported:"; head -10 golden.err | sed 's/^/    /'; return 1; }
  rustfmt --edition 2021 <golden-raw.rs >golden-fmt.rs 2>golden.err || { echo "  rustfmt failed:"; head -10 golden.err | sed 's/^/    /'; return 1; }
  if [ "${LW_UPDATE_GOLDEN:-}" = 1 ]; then
    { echo '// Made by `LW_UPDATE_GOLDEN=1 scripts/test-cli.sh` from annotated.rs: its expansion'
      echo '// (`logweave-expand --raw`), formatted by rustfmt. Do not edit; `expanded.rs` includes it.'
      cat golden-fmt.rs; } >"$golden"
    echo "  rewrote $golden"
  fi
  [ -f "$golden" ] || { echo "  no $golden (LW_UPDATE_GOLDEN=1 makes it)"; return 1; }
  cmp -s <(lexed "$golden") <(lexed golden-fmt.rs) || {
    echo "  $golden is not the expansion of $annotated (LW_UPDATE_GOLDEN=1 rewrites it):"
    diff <(lexed "$golden") <(lexed golden-fmt.rs) | head -20 | sed 's/^/    /'
    return 1
  }
}
if [ "$have_rustfmt" -eq 1 ]; then
  against_compiler 'the golden expansion of logweave/tests/expanded is current' golden_is_the_expansion
else
  skipped=$((skipped + 1)); echo "skip: the golden expansion of logweave/tests/expanded (no rustfmt)"
fi

echo
echo "$cases cases, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
