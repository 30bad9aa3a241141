#!/usr/bin/env bash
# The bot over seeds 1 to 8, judged against the pacing the content is tuned for: the first
# rebirth within 40-80 minutes, every finished climb 10% past the best before it, never 20
# minutes without a new best stage or a rebirth. Each seed's climbs, its misses, a CSV and
# a PNG of its climb go to OUT. Exit 1 when any seed misses a target.
#   scripts/pacing.sh [--minutes N (600)] [--out DIR (pacing-out)] [--program build/vanguard]
set -euo pipefail
minutes=600
out=pacing-out
program=build/vanguard
while [[ $# -gt 0 ]]; do
  case "$1" in
    --minutes) minutes="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    --program) program="$2"; shift 2 ;;
    -h|--help) sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown argument: $1 (see --help)" >&2; exit 2 ;;
  esac
done
[[ -x "$program" ]] || { echo "no program at $program (build first, or --program)" >&2; exit 2; }
mkdir -p "$out"
pids=()
for seed in 1 2 3 4 5 6 7 8; do
  rm -rf "$out/save$seed"
  "$program" --headless --minutes "$minutes" --bot --seed "$seed" --lang en \
    --start-time 2026-03-01T09:00:00Z --data-dir "$out/save$seed" \
    --csv "$out/seed$seed.csv" --report "$out/seed$seed.png" >"$out/seed$seed.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
  seed=$((i + 1))
  wait "${pids[$i]}" || { echo "seed $seed: the run failed, see $out/seed$seed.log" >&2; status=1; }
  echo "seed $seed:"
  grep '^  pacing' "$out/seed$seed.log" | sed 's/^  /  /'
  grep -q '^  pacing misses' "$out/seed$seed.log" && status=1
done
exit "$status"
