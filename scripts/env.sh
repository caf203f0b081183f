# Sourced by the other scripts: shared build settings.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${JOBS:-$(nproc)}"
# ccache keyed on paths relative to the source root, so a fresh clone elsewhere still hits.
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=true
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
# Depend mode: on a miss ccache compiles straight away and learns the headers from the compiler's
# dependency file (CMake's Ninja builds pass -MD) instead of running the preprocessor first (about
# 70 CPU seconds of a cold test build); hits, also a clone's at another path, stay as they were.
export CCACHE_DEPEND="${CCACHE_DEPEND:-1}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"

configure() {  # configure BUILD_DIR [cmake args...]
  local dir="$1"; shift
  # Qt's moc step can miss Q_OBJECT headers that arrive in an existing build folder; make it
  # rescan (it only regenerates what changed).
  find "$dir" -path '*_autogen/timestamp' -delete 2>/dev/null || true
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@"
  else
    cmake -S "$ROOT" -B "$dir" "$@" >/dev/null
  fi
}
