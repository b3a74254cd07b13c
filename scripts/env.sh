# Shared settings of the build scripts; sourced, not run.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
jobs="${QUELMO_JOBS:-$(nproc)}"

# configure_build DIR SANITIZE [extra cmake args...]
# Configures DIR unless it already is, for SANITIZE, from this source tree and
# with no extra arguments asked for: ninja itself re-runs CMake when a CMake
# file changed, so configuring again would only cost the time of a configure.
configure_build() {
  local dir="$1" sanitize="$2"; shift 2
  if (($# == 0)) && build_is_configured "$dir" "$sanitize"; then return 0; fi
  cmake -S "$root" -B "$dir" -G Ninja -DQUELMO_SANITIZE="$sanitize" "$@" >/dev/null
}

# build_is_configured DIR SANITIZE: DIR holds a complete configuration of this
# source tree for SANITIZE with the compilers the environment names.
build_is_configured() {
  local dir="$1" sanitize="$2" cache="$1/CMakeCache.txt"
  [ -f "$dir/build.ninja" ] && [ -f "$cache" ] || return 1
  grep -qxF "QUELMO_SANITIZE:STRING=$sanitize" "$cache" || return 1
  grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$root" "$cache" || return 1
  # A compiler named in the environment that the cache does not have asks for a new configuration.
  local compiler
  for compiler in "${CXX:-}" "${CC:-}"; do
    [ -z "$compiler" ] && continue
    grep -q -- "^CMAKE_C\(XX\)\?_COMPILER:[A-Z]*=.*$(basename "$compiler")\$" "$cache" || return 1
  done
  return 0
}

# end_fork_servers DIR: ends the test programs' fork servers of the build in
# DIR once its tests are done, rather than letting them idle out.
end_fork_servers() {
  pkill -f -- "^$1/bin/[^ ]+ --quelmo-fork-server=" || true
}
