# run_tests for scripts/test and scripts/lib/sanitizer-tests (sourced after build.sh, not run).
# Callers keep the totals in `passed` and `failed`.

# ctest starts the tests that took longest last time first, from its cost data; a fresh
# clone has none, so the last run's on this machine is kept beside the compiler cache and
# handed to the next clone. A COST property would outrank that data, so the build sets one
# (the fuller shards first) only in a folder that has no cost data when it is configured.
readonly TEST_COSTS=${VELTRANE_TEST_COSTS:-${XDG_CACHE_HOME:-$HOME/.cache}/veltrane-test-costs}

# seed_test_costs <folder>: the kept cost data into a folder that has none; before the
# folder's configure, so that the build knows whether to set COST.
seed_test_costs() {
  local costs=$REPO_ROOT/$1/Testing/Temporary/CTestCostData.txt
  local kept=$TEST_COSTS/$1.txt
  if [[ ! -f $costs && -f $kept ]]; then
    mkdir -p "${costs%/*}" && cp "$kept" "$costs" || true
  fi
}

# run_tests <folder> [ctest options...]: runs ctest (--parallel JOBS unless the options say
# otherwise) and adds its counts to the totals. Returns non-zero when a test failed or a
# test case skipped without a listed reason, having said which.
run_tests() {
  local folder=$1
  shift
  local log=$REPO_ROOT/$folder/ctest-summary.log
  local costs=$REPO_ROOT/$folder/Testing/Temporary/CTestCostData.txt
  local kept=$TEST_COSTS/$folder.txt
  seed_test_costs "$folder"
  local status=0
  # What outlives the run is found by this mark, which every process a test starts inherits
  # unless it is given an environment of its own; by the session ctest runs in, which a
  # process keeps whatever its environment unless it starts a session of its own; and by
  # the run file, open on descriptor 9, which every process inherits either way.
  local mark="$folder-$$-$RANDOM$RANDOM"
  local run_file=$REPO_ROOT/$folder/ctest-run
  rm -f "$run_file"
  VELTRANE_TEST_RUN_MARK=$mark QT_QPA_PLATFORM=offscreen setsid --wait bash -c \
    'echo $$ >"$0" && exec 9<"$0" && exec "$@"' "$run_file" ctest --test-dir "$REPO_ROOT/$folder" --output-on-failure \
    --parallel "$JOBS" --no-tests=error "$@" | tee "$log" || status=$?
  if [[ -s $costs ]]; then
    mkdir -p "$TEST_COSTS" && cp "$costs" "$kept.$$" && mv -f "$kept.$$" "$kept" || rm -f "$kept.$$"
  fi
  local summary
  # -a: a test's output may hold a byte that makes grep call the log binary and print no line.
  summary=$(grep -aE '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1) || true
  if [[ -n $summary ]]; then
    local total fails
    fails=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$summary")
    total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$summary")
    passed=$((passed + total - fails))
    failed=$((failed + fails))
  fi
  if [[ $status -ne 0 ]]; then
    say "ctest failed in $folder/"
    return 1
  fi
  if ! "$REPO_ROOT/scripts/lib/check-leftover-processes" "$mark" "$run_file"; then
    failed=$((failed + 1))
    say "processes started by the tests in $folder/ outlived them"
    return 1
  fi
  # A skipped case passes in ctest's count: each must be on scripts/lib/allowed-skips.
  if ! "$REPO_ROOT/scripts/lib/check-skips" "$REPO_ROOT/$folder/Testing/Temporary/LastTest.log"; then
    failed=$((failed + 1))
    say "test cases skipped in $folder/ without a listed reason"
    return 1
  fi
}
