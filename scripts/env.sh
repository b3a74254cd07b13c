# Shared settings of the build scripts; sourced, not run.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
jobs="${QUELMO_JOBS:-$(nproc)}"

# configure_build DIR SANITIZE [extra cmake args...]
configure_build() {
  local dir="$1" sanitize="$2"; shift 2
  cmake -S "$root" -B "$dir" -G Ninja -DQUELMO_SANITIZE="$sanitize" "$@" >/dev/null
}

# end_fork_servers DIR: ends the test programs' fork servers of the build in
# DIR once its tests are done, rather than letting them idle out.
end_fork_servers() {
  pkill -f -- "^$1/bin/[^ ]+ --quelmo-fork-server=" || true
}
