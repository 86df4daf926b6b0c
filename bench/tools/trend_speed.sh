#!/usr/bin/env bash
# trend over 60 days of about 1000 reports a day beside summary of the same
# files: elapsed time (median of three, warm page cache) and peak memory, on
# all cores and on one. Prints a table; not a test.
#   bench/tools/trend_speed.sh BIN [REPORTS_A_DAY]
# BIN holds psp-report and write_fleet (build/host/bin).
set -euo pipefail
bin=$(cd "$1" && pwd)
per_day=${2:-1000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/write_fleet" "$work/history" --days 60 --per-day "$per_day" --seed 5 --change-day 30 \
  --start-shift explorer.exe=300
files=$(find "$work/history" -name '*.dat' | wc -l)
"$bin/psp-report" summary "$work/history" >/dev/null  # the page cache warm
# "seconds peak-KiB" of one run, then the median run of three.
once() { /usr/bin/time -f '%e %M' "$bin/psp-report" "$@" "$work/history" 2>&1 >/dev/null | tail -1; }
median() { for _ in 1 2 3; do once "$@"; done | sort -n | sed -n 2p; }
echo "$files files, $(du -sh "$work/history" | cut -f1)"
printf '| %-18s | %-26s | %-26s |\n' command "all cores" "one core (--threads 1)"
printf '|%s|%s|%s|\n' "--------------------" "----------------------------" "----------------------------"
for command in summary trend "trend --machines"; do
  read -r all all_kb <<<"$(median $command)"
  read -r one one_kb <<<"$(median --threads 1 $command)"
  printf '| %-18s | %-26s | %-26s |\n' "$command" "$all s, peak $((all_kb / 1024)) MiB" "$one s, peak $((one_kb / 1024)) MiB"
done
