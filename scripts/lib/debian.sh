# shellcheck shell=bash
# Sourced by the scripts that need Debian's packages, or the crates Debian packages as sources
# (librust-*-dev, unpacked under /usr/share/cargo/registry) through a cargo directory source.
#
#   ensure_packages PKG...      installs with apt-get (through sudo unless root) the packages
#                               dpkg does not know; says what it installs on stderr; fails if
#                               apt-get fails
#   packaged_cargo_home DIR REGISTRY
#                               writes DIR/config.toml, whose only configuration is REGISTRY as
#                               a directory source in place of crates.io, offline, and prints
#                               DIR: set CARGO_HOME to it for the cargo commands that need it,
#                               so that nothing else (the workspace, ~/.cargo) is changed
ensure_packages() {
  local p missing=() sudo=()
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}" >&2
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -q >&2 || return 1
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -q \
    --no-install-recommends "${missing[@]}" >&2
}

packaged_cargo_home() {
  local home=$1 registry=$2
  mkdir -p "$home"
  cat >"$home/config.toml" <<TOML
[source.crates-io]
replace-with = "system-packages"

[source.system-packages]
directory = "$registry"

[net]
offline = true
TOML
  printf '%s\n' "$home"
}
