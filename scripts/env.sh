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
# The precompiled headers need pch_defines and time_macros. The times of the included files stay
# checked: a header written while a compile that reads it runs (an edit saved mid-build) is newer
# than the compile's start, so that result is not kept under the header's new text. Files checked
# out or generated before the compile (a fresh clone, moc's output, the batch files) are older and
# hit as before.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros}"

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
