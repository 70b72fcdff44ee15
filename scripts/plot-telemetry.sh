#!/usr/bin/env bash
# Plots carcity telemetry (carcity --telemetry FILE) into a PNG with gnuplot: speed over time from
# the moment the throttle goes down, and speed over distance from the moment the brake goes on,
# one line per run, labelled by the file's name.
#   scripts/plot-telemetry.sh OUT.png RUN.csv [RUN.csv ...]
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 OUT.png RUN.csv [RUN.csv ...]" >&2
  exit 2
fi
command -v gnuplot >/dev/null || { echo "$0: gnuplot is not installed (scripts/install-deps.sh installs it)" >&2; exit 2; }
out=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

launch_plots=() brake_plots=()
for csv in "$@"; do
  [ -r "$csv" ] || { echo "$0: cannot read $csv" >&2; exit 2; }
  head -n1 "$csv" | grep -q '^time,speed_kmh,' || { echo "$0: $csv is not carcity telemetry" >&2; exit 2; }
  name=$(basename "$csv" .csv)
  # Columns by name, so the plot survives columns added later.
  awk -F, -v launch="$work/$name.launch" -v brake="$work/$name.brake" '
    NR == 1 { for (i = 1; i <= NF; i++) col[$i] = i; next }
    {
      t = $col["time"]; v = $col["speed_kmh"]; x = $col["x"]; y = $col["y"]; z = $col["z"]
      if (NR > 2) travelled += sqrt((x - px) ^ 2 + (y - py) ^ 2 + (z - pz) ^ 2)
      px = x; py = y; pz = z
      if (!launched && $col["throttle"] > 0) { launched = 1; t0 = t }
      if (launched && !braking) print t - t0, v > launch
      if (launched && !braking && $col["brake"] > 0) { braking = 1; d0 = travelled }
      if (braking && !stopped) print travelled - d0, v > brake
      if (braking && v < 0.5) stopped = 1 # what follows is reversing
    }' "$csv"
  [ -s "$work/$name.launch" ] && launch_plots+=("'$work/$name.launch' using 1:2 with lines lw 2 title '$name'")
  [ -s "$work/$name.brake" ] && brake_plots+=("'$work/$name.brake' using 1:2 with lines lw 2 title '$name'")
done

join() { local IFS=','; echo "$*"; }
{
  echo "set terminal pngcairo size 1200,500 font ',11' noenhanced"
  echo "set output '$out'"
  echo "set multiplot layout 1,2"
  echo "set grid; set key left top"
  echo "set title 'Full throttle from rest'; set xlabel 'time (s)'; set ylabel 'speed (km/h)'"
  echo "set yrange [0:*]"
  [ ${#launch_plots[@]} -gt 0 ] && echo "plot $(join "${launch_plots[@]}")"
  echo "set title 'Full brake'; set xlabel 'distance (m)'; set key right top"
  [ ${#brake_plots[@]} -gt 0 ] && echo "plot $(join "${brake_plots[@]}")"
  echo "unset multiplot"
} > "$work/plot.gp"
gnuplot "$work/plot.gp"
echo "$out"
