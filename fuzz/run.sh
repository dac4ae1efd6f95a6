#!/usr/bin/env bash
# Runs the fuzz targets of the fuzz preset (build/fuzz) for a number of
# seconds each:
#     fuzz/run.sh SECONDS [TARGET ...]        (default: every target)
# FUZZ_JOBS targets run at once (default 2). FUZZ_SEED, when set, fixes
# libFuzzer's random seed, so that a run from the same seeds tries the same
# inputs in the same order (CI uses it: a short run then checks what was
# already explored by hand instead of failing at random on a new input).
# Each target starts from its
# seeds (the model fixtures and the file layer's reference tables, collected
# into build/fuzz/corpus/<target>, which keeps what the runs add) with its
# dictionary fuzz/dict/<target>.dict (the targets work in a folder of their
# own, so every path passed to them is absolute). A crash, a sanitizer report, a hang of
# one input (10 s) or an allocation above 2048 MB fails the run; its input
# is kept in build/fuzz/artifacts/<target>/. Ends with one line per target:
# the executions and the outcome.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: fuzz/run.sh SECONDS [TARGET ...]}
shift
jobs=${FUZZ_JOBS:-2}
build=$PWD/build/fuzz

# Target, then the fixture globs of its seeds.
declare -A seeds=(
  [word_parser]="tests/models/*/*.nam examples/*.nam tests/models/*/*.oc"
  [list_read]=""
  [format]=""
  [array_readers]="tests/models/*/*.bcf examples/*.bcf"
  [name_file]="tests/models/*/*.nam examples/*.nam"
  [basic_model]="tests/models/*/*.bas tests/models/*/*.oc examples/*.bas examples/*.oc"
  [flow_package]="tests/models/*/*.bcf examples/*.bcf"
  [gfd_package]="tests/models/*/*.gfd"
  [list_packages]="tests/models/*/*.wel tests/models/*/*.drn tests/models/*/*.drr tests/models/*/*.riv tests/models/*/*.ghb tests/models/*/*.chd"
  [overland_input]="tests/models/*/*.olf"
  [areal_packages]="tests/models/rch_*/*.rch tests/models/et_row_model/*.evt tests/models/et_row_model/*.et2 tests/models/res_row_model/*.res"
  [transport_input]="tests/models/*/*.btn"
  [transport_lists]="tests/models/*/*.pcn tests/models/*/*.hcn"
  [interception_input]="tests/models/*/*.ipt"
  [conduit_input]="tests/models/*/*.cfp tests/models/*/*.cfr"
  [multinode_wells]="tests/models/*/*.wl5"
  [fractured_wells]="tests/models/*/*.fwl"
  [lake_input]="tests/models/*/*.lk3"
  [rule_files]="tests/models/*/*.rul"
  [stream_input]="tests/models/*/*.sfr"
  [older_stream_input]="tests/models/sfr1_network/*.sfr"
  [reach_streams]="tests/models/*/*.str"
  [interbed_input]="tests/models/*/*.ibs"
  [lake2_input]="tests/models/*/*.lak"
  [subsidence_input]="tests/models/*/*.sub"
  [leakage_input]="tests/models/*/*.tlk"
  [gage_input]="tests/models/*/*.gag"
  [observation_input]="tests/models/*/*.obs"
  [landuse_input]="tests/models/*/*.lup"
  [wss_input]="tests/models/*/*.wss"
  [wss_served_zones]="tests/models/wss_unhonoured_supply/*.lup"
  [salt_chemistry]=""
  [saved_records]=""
  [reaction_input]="tests/models/*/*.rct"
  [flow_head]="tests/models/*/*.fhb"
  [channel_input]="tests/models/*/*.chf"
  [barrier_input]="tests/models/*/*.hfb"
  [time_varying_input]="tests/models/*/*.tmp"
  [zone_budget_input]="tests/models/*/*.znb"
  [solver_input]=""
)
order=(word_parser list_read format array_readers name_file basic_model flow_package list_packages
       areal_packages overland_input transport_input transport_lists interception_input conduit_input multinode_wells
       lake_input gfd_package rule_files stream_input reach_streams interbed_input lake2_input
       subsidence_input older_stream_input leakage_input fractured_wells gage_input observation_input
       landuse_input salt_chemistry wss_input wss_served_zones saved_records reaction_input flow_head channel_input
       barrier_input time_varying_input zone_budget_input solver_input)
[ $# -gt 0 ] && order=("$@")

collect_seeds() {
  local target=$1 corpus=$2 n=0 file
  for file in ${seeds[$target]}; do
    [ -f "$file" ] && cp "$file" "$corpus/seed-$((n++))-$(basename "$file")"
  done
  [ -d "fuzz/seeds/$target" ] && cp fuzz/seeds/"$target"/* "$corpus/"
  # The file layer's reference tables: each list-directed input line, read
  # into four reals; each fixed-column field with its format.
  case $target in
    list_read)
      awk -F'\t' 'NR > 1 { gsub(/^"|"$/, "", $1); f = sprintf("%s/table-%d", dir, NR); print "rrrr" > f; print $1 > f; close(f) }' \
        dir="$corpus" tests/fixtures/list-read.tsv ;;
    format)
      awk -F'\t' 'NR > 1 { gsub(/^"|"$/, "", $3); f = sprintf("%s/table-%d", dir, NR); print "(" $2 ")" > f; print $3 > f; close(f) }' \
        dir="$corpus" tests/fixtures/read.tsv ;;
  esac
}

run_target() {
  local target=$1 exe=$build/fuzz/fuzz_$1 corpus=$build/corpus/$1 artifacts=$build/artifacts/$1
  mkdir -p "$corpus" "$artifacts"
  collect_seeds "$target" "$corpus"
  local dict=() status=0
  [ -f "fuzz/dict/$target.dict" ] && dict=(-dict="$PWD/fuzz/dict/$target.dict")
  [ -n "${FUZZ_SEED:-}" ] && dict+=(-seed="$FUZZ_SEED")
  "$exe" "$corpus" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts/" -print_final_stats=1 >"$build/logs/$target.log" 2>&1 || status=$?
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$target.log" | tail -1)
  if [ $status -eq 0 ]; then
    echo "fuzz_$target: ${runs:-?} executions, no failure"
  else
    echo "fuzz_$target: FAILED after ${runs:-?} executions (see $build/logs/$target.log, input in $artifacts/)"
    return 1
  fi
}

mkdir -p "$build/logs"
for target in "${order[@]}"; do
  [ -n "${seeds[$target]+set}" ] || { echo "unknown target $target" >&2; exit 2; }
  [ -x "$build/fuzz/fuzz_$target" ] || { echo "fuzz_$target not built (cmake --workflow --preset fuzz)" >&2; exit 2; }
done
for target in "${order[@]}"; do
  run_target "$target" >"$build/logs/$target.summary" || true &
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
done
wait
failed=0
for target in "${order[@]}"; do
  cat "$build/logs/$target.summary"
  grep -q FAILED "$build/logs/$target.summary" && failed=1
done
exit $failed
