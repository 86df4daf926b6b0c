#!/usr/bin/env bash
# What "html" costs on large inputs, as the README gives it: the memory and
# page size for one report of 65535 processes, the time, memory and pages
# written for the fleet's page of 1000 and 12000 reports of 300 processes,
# and the size of the fleet's page of 100000 reports.
#   bench/tools/measure_report_pages.sh [BIN=build/host/bin]
# Peak memory is GNU time's (Debian package "time"). Takes about a minute
# and some 2 GB of disk in a temporary folder, removed at the end.
set -euo pipefail
bin=$(realpath "${1:-build/host/bin}")
for program in psp-report write_synthetic_boot write_fleet; do
  [ -x "$bin/$program" ] || { echo "$bin/$program is missing (cmake --build --preset host)" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (apt-get install time)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# "html ARGS": wall time and peak memory, then what it wrote.
measure() {
  local label=$1
  shift
  /usr/bin/time -f "%e s, %M KiB peak" -o time.txt "$bin/psp-report" html "$@" 2>/dev/null || true
  printf '%-34s %s\n' "$label" "$(cat time.txt)"
}
bytes() { du -sb "$1" | cut -f1; }

"$bin/write_synthetic_boot" big.dat 65535
measure "one report, $(bytes big.dat) bytes:" big.dat -o big.html
echo "  page: $(bytes big.html) bytes"

mkdir r1000 r12000
for i in $(seq 1 1000); do "$bin/write_synthetic_boot" "r1000/m$i.dat" 300 --seed "$i"; done
# 12000 reports: the same 1000 again and again, as links (reading is what counts).
for i in $(seq 1 12000); do ln "r1000/m$(((i - 1) % 1000 + 1)).dat" "r12000/m$i.dat"; done
for n in 1000 12000; do
  measure "fleet of $n reports, $(du -sbl "r$n" | cut -f1) bytes:" "r$n" -o "r$n.html"
  echo "  fleet page: $(bytes "r$n.html") bytes; report pages: $(find "r${n}_reports" -type f | wc -l), $(bytes "r${n}_reports") bytes"
done
rm -rf r1000 r12000 r1000_reports r12000_reports

"$bin/write_fleet" f100k --seed 7 --machines 100000 >/dev/null
measure "fleet of 100000 reports:" f100k -o f100k.html --report-pages 0
echo "  fleet page: $(bytes f100k.html) bytes"
