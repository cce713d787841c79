#!/usr/bin/env bash
# Runs unimeter and/or quadmeter against simulated boards. Called by `./run demo`, after the build.
#   demo.sh [unimeter|quadmeter|both] [--firmware]
# With a display the windows open for you to use (COM1 is the simulated board). Without one each
# program runs on its own Xvfb screen, the demo connects it by clicking, waits for live readings
# and prints the path of a screenshot.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BIN=${BUILD_DIR:-$ROOT/build}/bin
OUT=$ROOT/out/demo
which=both
board=boardsim
for arg in "$@"; do
    case "$arg" in
    unimeter | quadmeter | both) which=$arg ;;
    --firmware) board=avrsim ;;
    *) echo "usage: ./run demo [unimeter|quadmeter|both] [--firmware]" >&2; exit 2 ;;
    esac
done
programs=(unimeter quadmeter)
[[ $which == both ]] || programs=("$which")
mkdir -p "$OUT"

pids=()
program_pids=()
cleanup() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap cleanup EXIT INT TERM

# Starts a simulated board and sets BOARD_PORT to the pseudo-terminal it serves. (Not called in
# a command substitution: that subshell would lose the pid and the board would outlive the demo.)
start_board() {
    local log=$1 args=()
    if [[ $board == avrsim ]]; then
        # Four different input voltages, in millivolts at the pins: 3.3, 6.0, 8.8 and 11 V on
        # the meters' 55 V scale (a divider of 11 in front of each pin).
        args=(--mv 0=300 --mv 1=545 --mv 2=800 --mv 3=1000)
    fi
    "$BIN/$board" "${args[@]}" >"$log" 2>&1 &
    pids+=($!)
    local i
    for i in $(seq 100); do
        if [[ -s $log ]]; then BOARD_PORT=$(head -n1 "$log"); return; fi
        sleep 0.05
    done
    echo "the simulated board did not start; see $log" >&2
    exit 1
}

headless_run() {
    local program=$1 display_num=$2
    start_board "$OUT/$program-board.log"
    local port=$BOARD_PORT
    Xvfb ":$display_num" -screen 0 1024x768x24 -nolisten tcp >"$OUT/$program-xvfb.log" 2>&1 &
    pids+=($!)
    export DISPLAY=":$display_num"
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
    METER_PORTS=$port "$BIN/$program" >"$OUT/$program.log" 2>&1 &
    pids+=($!)
    local wid=""
    for _ in $(seq 200); do
        wid=$(xdotool search --onlyvisible --class "$program" 2>/dev/null | head -n1 || true)
        [[ -n $wid ]] && break
        sleep 0.05
    done
    [[ -n $wid ]] || { echo "$program: no window appeared; see $OUT/$program.log" >&2; exit 1; }
    sleep 0.5
    if [[ $program == quadmeter ]]; then
        # Pick COM1 by typing it into the port list, then connect.
        xdotool mousemove --window "$wid" 150 555 click 1
        xdotool key --window "$wid" ctrl+a
        xdotool type --window "$wid" --delay 30 COM1
        sleep 0.2
        xdotool mousemove --window "$wid" 128 613 click 1
    else
        xdotool mousemove --window "$wid" 208 480 click 1
    fi
    sleep 3
    local shot="$OUT/$program.png"
    import -window "$wid" "$shot"
    echo "$program screenshot: $shot"
}

if [[ -z ${DISPLAY:-} ]]; then
    n=91
    for program in "${programs[@]}"; do
        headless_run "$program" "$n"
        n=$((n + 1))
    done
    exit 0
fi

for program in "${programs[@]}"; do
    start_board "$OUT/$program-board.log"
    port=$BOARD_PORT
    if [[ $program == quadmeter ]]; then
        echo "quadmeter: COM1 is the simulated board at $port; pick COM1, click \"Conectar con Arduino\""
    else
        echo "unimeter: COM1 is the simulated board at $port; click \"Conectar UART\""
    fi
    METER_PORTS=$port "$BIN/$program" &
    pids+=($!)
    program_pids+=($!)
done
echo "Close the windows to end the demo."
# The demo ends when the last window is closed.
for pid in "${program_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
