# Shared by scripts/run and scripts/test. Source it; it sets ROOT and helpers.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
WIN_BUILD="$ROOT/build/win64"
export WINEPREFIX="$WIN_BUILD/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

PACKAGES=(cmake ninja-build g++ clang libclang-rt-14-dev googletest
          mingw-w64 g++-mingw-w64-x86-64-posix wine wine64
          nlohmann-json3-dev libcli11-dev libutf8proc-dev dpkg-dev libxml2-utils librsvg2-bin python3 chromium)

log() { printf '== %s\n' "$*" >&2; }

EXIT_SHELL=""
# on_exit COMMAND: runs COMMAND when the current shell ends (the script, or
# the subshell it was called in), before what its EXIT trap ran until then:
# a trap the caller set is kept, and what was set up last is taken down
# first. A subshell lists its parent's trap but does not run it, so there
# only what on_exit added counts.
on_exit() {
  local listed words=()
  listed=$(trap -p EXIT)
  if [ "$EXIT_SHELL" != "$BASHPID" ] && [ "$BASHPID" != "$$" ]; then listed=""; fi
  EXIT_SHELL=$BASHPID
  [ -z "$listed" ] || eval "words=($listed)"  # trap -- 'COMMANDS' EXIT
  trap -- "$1${words[2]:+
${words[2]}}" EXIT
}

# Installs whatever of PACKAGES is missing (Debian, as root).
ensure_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
}

# The tests that run under nodejs: the SQL engine test (DuckDB) and the
# browser tests of psp-report html (playwright-core, which drives the chromium
# package), both from the npm registry. nodejs and npm come from apt only when
# the node or npm command is missing (a nodejs that carries its own npm must
# not get Debian's beside it); then npm installs exactly what each test's lock
# file lists.
NODE_TESTS=("$ROOT/tests/tools/sql_engine" "$ROOT/tests/tools/browser")
ensure_node_packages() {
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    log "installing: nodejs npm"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq nodejs npm >/dev/null
  fi
  local dir
  for dir in "${NODE_TESTS[@]}"; do
    local lock="$dir/package-lock.json" installed="$dir/node_modules/.package-lock.json"
    if [ ! -f "$installed" ] || [ "$lock" -nt "$installed" ]; then
      log "npm packages of ${dir#"$ROOT"/}"
      # Not "npm ci": it wants every platform's optional package of chdb in
      # the lock, and the registry has only some of them. "npm install" takes
      # the versions and hashes the lock lists and leaves the lock as it is.
      (cd "$dir" && npm install --no-audit --no-fund --loglevel=error)
    fi
  done
}

# Unpacks Debian's source package PACKAGE at VERSION into DEST, once. apt
# downloads and checks it (signed index, hashes) from a list of deb-src
# entries of its own, so the machine's apt setup stays as it is.
debian_source() {
  local package=$1 version=$2 dest=$3
  [ "$(cat "$dest/.debian-version" 2>/dev/null)" = "$version" ] && return 0
  log "fetching Debian's source of $package $version"
  local work="$ROOT/build/sources/apt" codename
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  rm -rf "$work" "$dest"
  mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/download"
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  printf 'deb-src [signed-by=%s] %s main\n' \
    "$keyring" "http://deb.debian.org/debian $codename" \
    "$keyring" "http://deb.debian.org/debian $codename-updates" \
    "$keyring" "http://security.debian.org/debian-security $codename-security" >"$work/sources.list"
  local apt=(apt-get -qq -o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
             -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache")
  [ "$(id -u)" -ne 0 ] || apt+=(-o APT::Sandbox::User=root)
  "${apt[@]}" update
  (cd "$work/download" && "${apt[@]}" source --download-only "$package=$version" >/dev/null)
  # apt has checked the files against the signed index; the maintainer's own
  # signature of the .dsc would need the Debian keyring on top.
  dpkg-source --no-check -x "$work/download/${package}_${version#*:}.dsc" "$dest" >/dev/null
  echo "$version" >"$dest/.debian-version"
}

build_preset() {
  local preset=$1; shift
  if [ "$preset" = win64 ]; then
    # psp-report's Windows build compiles the utf8proc that the host links.
    debian_source utf8proc "$(dpkg-query -W -f='${source:Version}' libutf8proc-dev)" \
      "$ROOT/build/sources/utf8proc"
  fi
  log "configure and build: $preset"
  cmake --preset "$preset" -DPSP_WERROR=ON "$@" >/dev/null
  cmake --build --preset "$preset"
}

WINE_STARTED=""
# Creates the build's Wine prefix if needed and keeps one Wine server running
# for it, so each program started under Wine does not pay for a server start;
# the server is stopped when the shell that started it ends.
wine_up() {
  [ -z "$WINE_STARTED" ] || return 0
  mkdir -p "$WIN_BUILD"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    log "creating Wine prefix $WINEPREFIX"
    wineboot -i </dev/null >/dev/null 2>&1 || true
    wineserver -w </dev/null >/dev/null 2>&1 || true
  fi
  wineserver -p </dev/null >/dev/null 2>&1 &
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  WINE_STARTED=1
  on_exit wine_down
}

wine_down() {
  if [ -n "$WINE_STARTED" ]; then
    wineserver -k </dev/null >/dev/null 2>&1 || true
    WINE_STARTED=""
  fi
}

# Unix path to the Windows path Wine gives it (drive Z: is the Unix root).
winpath() { printf 'Z:%s' "$1" | tr '/' '\\'; }

# reg_set KEY NAME TYPE DATA [reg switches]: sets a value in the prefix's
# registry; reg's own message and a failed status when it refuses.
reg_set() {
  local key=$1 name=$2 type=$3 data=$4; shift 4
  wine reg add "$key" /v "$name" /t "$type" /d "$data" /f "$@" >/dev/null && return 0
  log "reg add \"$key\" /v \"$name\" failed"
  return 1
}

# reg_remove_key KEY [reg switches]: removes the key where it exists.
reg_remove_key() {
  local key=$1; shift
  wine reg query "$key" "$@" >/dev/null 2>&1 || return 0
  wine reg delete "$key" /f "$@" >/dev/null && return 0
  log "reg delete \"$key\" failed"
  return 1
}
