#!/usr/bin/env bash
# ctest fixture of the wine tests: the platform simulator, built for Linux, serving natively on
# 127.0.0.1 for the Windows programs under wine.
#   wine_sim.sh start DESKCTL DIR   start it on DIR (its settings then point at it)
#   wine_sim.sh stop DIR            stop it
set -euo pipefail
case "$1" in
start)
  deskctl=$2 dir=$3
  "$0" stop "$dir" || true
  rm -rf "$dir"
  mkdir -p "$dir"
  # Each fault on a path of its own, as WinHttpTransportTest.cpp expects them.
  "$deskctl" sim "$dir" --orders 3 \
    --fault /t/unavailable=503 --fault /t/html=html:404 --fault /t/moved=302 --fault /t/within=huge:60k \
    --fault /t/slow=delay:3s --fault /t/trickle=trickle:50ms --fault /t/huge=huge:100k --fault /t/cut=cut \
    --fault /t/hang=hang:60s --fault getir-orders=charset:windows-1254,x1 --fault getir-received=500 \
    >"$dir/simulator.log" 2>&1 &
  echo $! >"$dir/simulator.pid"
  for _ in $(seq 100); do
    grep -q "platform simulator on" "$dir/simulator.log" && exit 0
    kill -0 "$(cat "$dir/simulator.pid")" 2>/dev/null || break
    sleep 0.1
  done
  cat "$dir/simulator.log" >&2
  exit 1
  ;;
stop)
  dir=$2
  [ -f "$dir/simulator.pid" ] || exit 0
  pid=$(cat "$dir/simulator.pid")
  rm -f "$dir/simulator.pid"
  kill "$pid" 2>/dev/null || exit 0
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || exit 0; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
  ;;
esac
