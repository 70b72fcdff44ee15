#!/usr/bin/env bash
# Draws docs/driving/launch_and_brake.png: four cars on the long straight of FreeCityMode3, full
# throttle from rest for 7 s and then full brake, each recorded with --telemetry. Run from the
# source folder after a build:  docs/driving/make-plots.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
declare -A names=([0]="car0 85kW 1100kg" [4]="car4 170kW 1180kg" [9]="car9 420kW 1400kg" [10]="car10 560kW 1350kg AWD")
runs=()
for car in 0 4 9 10; do
  cat > "$work/run.txt" <<SCRIPT
await scene Garage_Scene
pref set int CurrentCar $car
call UIScripts OpenSceene FreeCityMode3
await scene FreeCityMode3
frames 1
set #Car$car.position [-230,0.05,0]
set #Car$car.eulerAngles [0,90,0]
wait 1
axis Vertical 1
wait 7
axis Vertical -1
wait 6
SCRIPT
  csv="$work/${names[$car]// /_}.csv"
  ./build/carcity --headless --seed 1 --profile :memory: --script "$work/run.txt" --telemetry "$csv" >/dev/null
  # Only the city part: the garage's show car is the player's car before the scene changes.
  awk -F, 'NR == 1 || $17 < -200 || started { if (NR > 1) started = 1; print }' "$csv" > "$csv.city" && mv "$csv.city" "$csv"
  runs+=("$csv")
done
scripts/plot-telemetry.sh docs/driving/launch_and_brake.png "${runs[@]}"
