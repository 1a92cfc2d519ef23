# Shared by scripts/run, scripts/test and scripts/bench (sourced, not run).
# One build folder per configuration, inside the clone, so that ccache's base folder
# (the clone) turns every path relative and a fresh clone hits the cache.

readonly REPO_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# VELTRANE_JOBS: fewer jobs, for a build that runs beside other work.
readonly JOBS=${VELTRANE_JOBS:-$(nproc)}

say() { printf 'scripts/%s: %s\n' "$(basename "$0")" "$*"; }

# timed <stage> <command...>: runs the command in this shell and says how long it took,
# on the clock and in processor time (its own and its children's): on a machine shared with
# other builds the clock time varies from run to run, the processor time much less.
timed() {
  local stage=$1
  shift
  local TIMEFORMAT="scripts/$(basename "$0"): time: $stage: %1R s (processor %1U s user, %1S s system)"
  time "$@"
}

setup_machine() {
  bash "$REPO_ROOT/scripts/setup"
}

# configure <folder> <cmake options...>
configure() {
  local folder=$1
  shift
  cmake -S "$REPO_ROOT" -B "$REPO_ROOT/$folder" -G Ninja --log-level=WARNING "$@"
}

# The program, every test and the benchmarks, optimised. Line tables only (-g1) keep
# backtraces readable for a fraction of full debug info's compile and link time. Each
# test program runs as 8 shards or more: a process per case would spend most of the run
# starting up.
configure_main() {
  configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRANE_BUILD_TESTS=ON -DVELTRANE_BUILD_BENCH=ON \
    -DVELTRANE_TEST_SHARDS=8 \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
}

# What scripts/run starts, optimised and with full debug information (-g), in a folder of
# its own: a debugger sees every variable, and the test build keeps its line tables.
# Only the programs scripts/run names are built there.
configure_run() {
  configure build-run -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g -DNDEBUG"
}

# build <folder> [targets...]
build() {
  local folder=$1
  shift
  local targets=()
  [[ $# -gt 0 ]] && targets=(--target "$@")
  cmake --build "$REPO_ROOT/$folder" --parallel "$JOBS" "${targets[@]}"
}
