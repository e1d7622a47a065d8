#!/usr/bin/env bash
# Where the time of the start and post figures goes: counts the instructions of each side under callgrind
# and splits them by the library they run in. The program's own code is the benchmark executable (the
# core library is linked in statically); everything else is the loader, Qt, fonts and SQLCipher.
# Instructions, unlike wall time, do not depend on the machine's load. Takes several minutes (the posts
# wait for the disk under callgrind too).
#   ./bench/profile.sh            start and post
#   ./bench/profile.sh start      only one of them
set -euo pipefail
cd "$(dirname "$0")/.."
PROFILE=1 ./setup.sh # adds valgrind to the project's list
build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target bench_engine bench_app bench_bare
bench=$(realpath "$build/bench")

export QT_QPA_PLATFORM=offscreen
work="$build/profiles" # the callgrind files stay there for callgrind_annotate or KCachegrind
mkdir -p "$work"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"

# Runs a command under callgrind into the named profile; extra options go before the command.
profile() {
  local out=$1
  shift
  valgrind --tool=callgrind --callgrind-out-file="$work/$out" "$@" >/dev/null 2>&1
}

# Prints a profile's total and its share per library, the largest first; the program's own code (the
# bench_ executable) always shows.
split() {
  callgrind_annotate --inclusive=no --threshold=100 "$work/$1" 2>/dev/null | awk -v side="$2" '
    /PROGRAM TOTALS/ { total = $1; gsub(",", "", total) }
    /\[.*\]$/ {
      n = $1; gsub(",", "", n)
      match($0, /\[[^]]*\]$/); object = substr($0, RSTART + 1, RLENGTH - 2); sub(/.*\//, "", object)
      part[object] += n
    }
    END {
      printf "%s: %.1f M instructions\n", side, total / 1e6
      for (o in part) if (part[o] >= total / 100 || o ~ /^bench_/) printf "  %6.1f M  %5.1f %%  %s\n", part[o] / 1e6, 100 * part[o] / total, o
    }' | { IFS= read -r head; echo "$head"; sort -rn; }
}

wanted=("$@")
((${#wanted[@]})) || wanted=(start post)
for name in "${wanted[@]}"; do
  case $name in
  start)
    echo "== Start: a second run's start-up against the bare window (libraries under 1 % left out)"
    "$bench/bench_app" prepare >/dev/null 2>&1
    profile start.app "$bench/bench_app" start
    profile start.bare "$bench/bench_bare"
    split start.app "program start-up"
    split start.bare "bare Qt window"
    ;;
  post)
    echo "== Post: 2,000 rows through T_Nortav against the bare inserts (libraries under 1 % left out)"
    profile post.app --toggle-collect='*PostThroughTable*' "$bench/bench_engine" post
    profile post.bare --toggle-collect='*BenchPost*lambda()#2*' "$bench/bench_engine" post
    split post.app "T_Nortav post"
    split post.bare "bare SQLCipher insert"
    ;;
  *)
    echo "unknown figure: $name (start, post)" >&2
    exit 2
    ;;
  esac
done
