#!/usr/bin/env bash
# scripts/survey-slurm on a one-node Slurm cluster that this test starts and
# stops itself: a survey of two photographs in four shards gives the same
# results.csv as a local unsharded run; a failing task gives a non-zero exit
# that names it and no merged results; re-running only that shard mends it; a
# task requeued or run again after its shard is complete changes nothing and
# the merge goes on; a task requeued mid-way and a task stopped mid-way and
# re-run both resume their shards.
#   survey_slurm_test.sh SCALE_SURVEY DATA_DIR
set -euo pipefail
survey=$(realpath "$1")
data=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
submit="$here/../../scripts/survey-slurm"
source "$here/one_node_cluster.sh"

fail() { echo "FAIL: $*" >&2; cluster_logs; exit 1; }

work=$(mktemp -d /tmp/survey-slurm-test.XXXXXX)
trap 'stop_cluster; rm -rf "$work"' EXIT
start_cluster "$work/cluster"

export SCALE_SURVEY=$survey
export SBATCH_PARTITION=test
args=(--methods bresenham,cv-nearest,cv-area --scales 1-12,100,250 "$data/coffee.jpg" "$data/chelsea.jpg")
"$survey" --quiet --out "$work/local" "${args[@]}"

echo "== four shards, waited for"
"$submit" --shards 4 --wait --sbatch "--cpus-per-task=1 --time=10" --out "$work/cluster-run" -- \
  "${args[@]}" >"$work/submit.out" 2>"$work/submit.err" ||
  fail "survey-slurm failed: $(cat "$work/submit.out" "$work/submit.err")"
cat "$work/submit.out"
grep -q '^array job: [0-9]' "$work/submit.out" || fail "no array job id printed"
grep -q '^merge job: [0-9]' "$work/submit.out" || fail "no merge job id printed"
cmp "$work/local/results.csv" "$work/cluster-run/results.csv" || fail "results differ from the local run"
cmp "$work/local/summary.md" "$work/cluster-run/summary.md" || fail "summaries differ"
for k in 0 1 2 3; do
  [ -f "$work/cluster-run/shards/$k/results.csv" ] || fail "shard $k missing"
done

echo "== a task requeued after its shard is complete does nothing"
mtimes() { find "$1" -type f -printf '%p %T@\n' | sort; }
mtimes "$work/cluster-run/shards/3" >"$work/shard3.before"
array_id=$(sed -n 's/^array job: \([0-9]*\).*/\1/p' "$work/submit.out")
scontrol requeue "${array_id}_3" || fail "the finished task 3 could not be requeued"
for _ in $(seq 600); do
  state=$(scontrol show job "${array_id}_3" | sed -n 's/.*JobState=\([A-Z_]*\).*/\1/p')
  [ "$state" = COMPLETED ] && grep -q 'is complete' "$work/cluster-run/logs/task-3.out" 2>/dev/null && break
  sleep 0.1
done
[ "$state" = COMPLETED ] || fail "the requeued task 3 ended $state"
grep 'is complete: nothing was run' "$work/cluster-run/logs/task-3.out" ||
  fail "the requeued task did not find its shard complete: $(cat "$work/cluster-run/logs/task-3.out")"
mtimes "$work/cluster-run/shards/3" | cmp - "$work/shard3.before" || fail "the requeued task changed its shard"

echo "== without --wait: the ids, then the merge lands"
"$submit" --shards 2 --out "$work/no-wait" -- "${args[@]}" >"$work/nowait.out" ||
  fail "survey-slurm without --wait failed"
merge_id=$(sed -n 's/^merge job: //p' "$work/nowait.out")
[ -n "$merge_id" ] || fail "no merge job id: $(cat "$work/nowait.out")"
for _ in $(seq 240); do
  [ -f "$work/no-wait/survey.json" ] && break
  sleep 0.5
done
cmp "$work/local/results.csv" "$work/no-wait/results.csv" || fail "unwaited results differ"

echo "== a failing task"
mkdir -p "$work/failing/shards"
touch "$work/failing/shards/2"  # a file where shard 2's folder must go
status=0
"$submit" --shards 4 --wait --out "$work/failing" -- "${args[@]}" >"$work/failing.out" 2>"$work/failing.err" ||
  status=$?
cat "$work/failing.out" "$work/failing.err"
[ "$status" -ne 0 ] || fail "a failed task gave exit status 0"
grep -q 'task 2 ' "$work/failing.err" || fail "the failed task is not named"
if grep -q 'task [013] ' "$work/failing.err"; then fail "a task that succeeded is named"; fi
[ ! -e "$work/failing/results.csv" ] || fail "merged results exist after a failed task"

echo "== re-running only the failed shard, twice: the second finds it complete and the merge goes on"
rm "$work/failing/shards/2"
for run in 1 2; do
  [ "$run" = 1 ] || { mtimes "$work/failing/shards/2" >"$work/shard2.before"; rm "$work/failing/results.csv"; }
  "$submit" --shards 4 --tasks 2 --wait --out "$work/failing" -- "${args[@]}" >/dev/null ||
    fail "re-running shard 2 failed"
  cmp "$work/local/results.csv" "$work/failing/results.csv" || fail "mended results differ"
done
grep -q 'is complete: nothing was run' "$work/failing/logs/task-2.out" ||
  fail "the task run again did not find its shard complete: $(cat "$work/failing/logs/task-2.out")"
mtimes "$work/failing/shards/2" | cmp - "$work/shard2.before" || fail "the task run again changed its shard"

echo "== a task requeued mid-way and a task stopped mid-way resume their shards"
long_args=(--methods bresenham,cv-nearest "$data/coffee.jpg" "$data/chelsea.jpg")
"$survey" --quiet --out "$work/long-local" "${long_args[@]}"
"$submit" --shards 2 --wait --sbatch "--cpus-per-task=1 --requeue" --out "$work/resumed" -- \
  "${long_args[@]}" >"$work/resumed.out" 2>"$work/resumed.err" &
submitter=$!
both_journaled() {  # more than a third of each shard's records
  for k in 0 1; do
    [ -f "$work/resumed/shards/$k/journal" ] &&
      [ "$(stat -c %s "$work/resumed/shards/$k/journal")" -gt 40000 ] || return 1
  done
}
for _ in $(seq 1200); do
  both_journaled && break
  sleep 0.1
done
array_id=$(sed -n 's/^array job: \([0-9]*\).*/\1/p' "$work/resumed.out")
[ -n "$array_id" ] || fail "no array job id: $(cat "$work/resumed.out")"
both_journaled || fail "the shards were never journaled mid-way"
scontrol requeue "${array_id}_0" || fail "task 0 could not be requeued"
scancel --batch --signal=TERM "${array_id}_1" || fail "task 1 could not be signalled"
status=0
wait "$submitter" || status=$?
cat "$work/resumed.out" "$work/resumed.err"
[ "$status" -ne 0 ] || fail "a task stopped by SIGTERM gave exit status 0"
grep -q 'task 1 ' "$work/resumed.err" || fail "the stopped task is not named"
if grep -q 'task 0 ' "$work/resumed.err"; then fail "the requeued task did not finish"; fi
grep -q 'with --resume' "$work/resumed/logs/task-1.out" || fail "the stopped task's log does not say how to resume"
grep 'done before; resuming' "$work/resumed/logs/task-0.out" || fail "the requeued task did not resume"
"$submit" --shards 2 --tasks 1 --wait --out "$work/resumed" -- "${long_args[@]}" >/dev/null ||
  fail "re-running the stopped shard failed"
grep 'done before; resuming' "$work/resumed/logs/task-1.out" || fail "the re-run task did not resume"
cmp "$work/long-local/results.csv" "$work/resumed/results.csv" || fail "resumed results differ"
for k in 0 1; do
  [ ! -e "$work/resumed/shards/$k/journal" ] || fail "shard $k kept its journal"
done

echo "== usage errors"
for bad in "--shards 0" "--shards x" "--tasks 4" "--tasks 1;2"; do
  status=0
  # shellcheck disable=SC2086
  "$submit" $bad --out "$work/bad" -- "${args[@]}" >/dev/null 2>&1 || status=$?
  [ "$status" -eq 2 ] || fail "'$bad' gave status $status, not 2"
done
status=0
SCALE_SURVEY=/nonexistent "$submit" --out "$work/bad" -- "${args[@]}" 2>"$work/bad.err" || status=$?
[ "$status" -ne 0 ] && grep -q 'no scale-survey' "$work/bad.err" || fail "a missing binary is not reported"
"$submit" --help >"$work/help.out" || fail "--help gave a non-zero status"
grep -q '^Runs a survey on a Slurm cluster' "$work/help.out" || fail "--help does not print the usage"
if grep -q 'set -e\|^#' "$work/help.out"; then fail "--help prints more than the usage"; fi
echo "PASS"
