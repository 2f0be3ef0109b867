#!/usr/bin/env bash
# Stops what runs from one installation: its service, through the service manager of
# the machine root that service runs under, and the panel and tray programs that run from
# its program folder under this account. Nothing of another installation or another
# account is touched; what cannot be stopped is named, and the status is then 1.
#   bash scripts/stop.sh            the demo installation (demo/, or $QOR_DEMO_DIR)
#   bash scripts/stop.sh FOLDER     the installation whose program folder is FOLDER
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
case "${1:-}" in
  -h|--help) sed -n '2,8s/^# \{0,1\}//p' "$0"; exit 0 ;;
esac
if [ $# -gt 1 ]; then
  echo "stop: one program folder at most" >&2
  exit 2
fi
if [ $# -eq 1 ]; then
  if [ ! -d "$1" ]; then
    echo "stop: $1 is not a folder" >&2
    exit 2
  fi
  prog="$(cd "$1" && pwd -P)"
else
  demo="${QOR_DEMO_DIR:-$here/demo}"
  [ -d "$demo/prog" ] || exit 0
  prog="$(cd "$demo/prog" && pwd -P)"
fi
status=0
stopped_any=0

# The processes of this account whose program is one of the named files of the folder.
pids_of() {
  local pid name
  for name in "$@"; do
    for pid in $(pgrep -u "$(id -u)" -x "$name" || true); do
      if [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$prog/$name" ]; then echo "$pid"; fi
    done
  done
}
wait_gone() { # seconds, pids...
  local tries=$(( $1 * 10 )) pid alive
  shift
  for _ in $(seq 1 "$tries"); do
    alive=0
    for pid in "$@"; do kill -0 "$pid" 2>/dev/null && alive=1; done
    [ "$alive" = 0 ] && return 0
    sleep 0.1
  done
  return 1
}

# The machine root a process was started under: its QOR_MACHINE_ROOT (a relative one from
# its working folder), else the default. Fails when its environment cannot be read.
root_of() {
  local env root
  env="$(tr '\0' '\n' 2>/dev/null < "/proc/$1/environ")" || return 1
  root="$(printf '%s\n' "$env" | sed -n 's/^QOR_MACHINE_ROOT=//p' | head -n 1)"
  [ -n "$root" ] || root=/var/lib/qor-machine
  case "$root" in
    /*) ;;
    *) root="$(readlink "/proc/$1/cwd")/$root" || return 1 ;;
  esac
  echo "${root%/}"
}

# The service: each process of this folder's qoripsvc is stopped through the manager of its
# own machine root, when that manager runs it; its supervisor (its parent) goes with it.
for pid in $(pids_of qoripsvc); do
  if ! root="$(root_of "$pid")"; then
    kill -0 "$pid" 2>/dev/null || continue
    echo "stop: cannot read the environment of process $pid ($prog/qoripsvc), so not its machine root: not stopped" >&2
    status=1
    continue
  fi
  sc=(env QOR_PROGRAM_DIR="$prog/" QOR_MACHINE_ROOT="$root/" "$prog/qorsc")
  managed="$("${sc[@]}" query qoripsvc 2>/dev/null | sed -n 's/^PID: \([0-9]*\)$/\1/p' || true)"
  if [ ! -x "$prog/qorsc" ] || [ "$managed" != "$pid" ]; then
    kill -0 "$pid" 2>/dev/null || continue
    echo "stop: process $pid ($prog/qoripsvc) is not the service qoripsvc of the machine root $root: not stopped" >&2
    status=1
    continue
  fi
  supervisor="$(sed -n 's/^PPid:[[:space:]]*//p' "/proc/$pid/status" 2>/dev/null || true)"
  if ! grep -qz '^supervise$' "/proc/$supervisor/cmdline" 2>/dev/null; then supervisor=""; fi
  "${sc[@]}" stop qoripsvc > /dev/null 2>&1 || true
  if wait_gone 30 "$pid" $supervisor; then
    echo "stop: service qoripsvc stopped (machine root $root)"
    stopped_any=1
  else
    echo "stop: service qoripsvc (process $pid, machine root $root) did not stop" >&2
    status=1
  fi
done
# Another account's service of this folder: only that account or an administrator may stop
# it. Its program is known by the path it was started with.
for pid in $(pgrep -x qoripsvc || true); do
  owner="$(stat -c %u "/proc/$pid" 2>/dev/null)" || continue
  [ "$owner" = "$(id -u)" ] && continue
  if [ "$(tr '\0' '\n' 2>/dev/null < "/proc/$pid/cmdline" | head -n 1)" = "$prog/qoripsvc" ]; then
    echo "stop: process $pid ($prog/qoripsvc) runs under account $(id -nu "$owner" 2>/dev/null || echo "$owner"): not stopped" >&2
    status=1
  fi
done

# The panel and the tray program; what a polite end leaves running is ended hard.
pids="$(pids_of QorIP QoripPanel)"
if [ -n "$pids" ]; then
  kill $pids 2>/dev/null || true
  wait_gone 5 $pids || kill -KILL $pids 2>/dev/null || true
  echo "stop: panel and tray programs ended ($(echo $pids))"
  stopped_any=1
fi
if [ "$stopped_any" = 0 ] && [ "$status" = 0 ]; then echo "stop: nothing of $prog runs"; fi
exit "$status"
