# debian-sources.sh: sourced by web-deps.sh and windows-deps.sh, which build libraries from
# Debian's source packages. It defines setup_apt, fetch_source and source_tree over a private apt
# configuration in $apt_root (set by the caller, with a log function for its messages).

# --- private apt configuration with deb-src entries -------------------------------------------
apt_options=()
setup_apt() {
  [[ ${#apt_options[@]} -gt 0 ]] && return
  mkdir -p "$apt_root"/{lists/partial,archives/partial,parts}
  local sources=$apt_root/sources.list
  : >"$sources"
  # deb822 entries (Debian 12) and one-line entries, turned into deb-src lines.
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f ]] || continue
    python3 - "$f" >>"$sources" <<'EOF'
import sys
text = open(sys.argv[1]).read()
for stanza in text.split("\n\n"):
    fields = {}
    for line in stanza.splitlines():
        if line.startswith("#") or ":" not in line or line.startswith(" "):
            continue
        key, value = line.split(":", 1)
        fields[key.strip()] = value.strip()
    if "deb" not in fields.get("Types", "").split() or fields.get("Enabled", "yes") == "no":
        continue
    signed = fields.get("Signed-By")
    option = f"[signed-by={signed}] " if signed and not signed.startswith("-") else ""
    for uri in fields.get("URIs", "").split():
        for suite in fields.get("Suites", "").split():
            print(f"deb-src {option}{uri} {suite} {fields.get('Components', 'main')}")
EOF
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $f ]] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$sources"
  done
  if ! grep -q . "$sources"; then
    log "no Debian entry found in /etc/apt to copy for the sources"
    exit 1
  fi
  apt_options=(
    -o "Dir::Etc::SourceList=$sources" -o "Dir::Etc::SourceParts=$apt_root/parts"
    -o "Dir::State::Lists=$apt_root/lists" -o "Dir::Cache::Archives=$apt_root/archives"
    -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
    -o "APT::Sandbox::User=root" -o "Debug::NoLocking=1"
  )
  # These calls keep their lists and downloads in $apt_root and take none of the system's apt
  # locks (Debug::NoLocking), so a package manager running meanwhile neither blocks nor fails them.
  log "fetching the source indexes (private apt configuration in $apt_root)"
  apt-get "${apt_options[@]}" update -q >&2
}

# fetch PACKAGE VERSION DIR: unpacks the Debian source package into DIR (once).
fetch_source() {
  local package=$1 version=$2 into=$3
  [[ -f $into/.fetched ]] && return
  setup_apt
  rm -rf "$into" && mkdir -p "$into"
  log "apt-get source $package=$version"
  (cd "$into" && apt-get "${apt_options[@]}" source -q "$package=$version" >&2)
  touch "$into/.fetched"
}

# The unpacked source tree of a fetched package (the one folder apt-get source made).
source_tree() {
  find "$1" -mindepth 1 -maxdepth 1 -type d | head -n 1
}
