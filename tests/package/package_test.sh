#!/usr/bin/env bash
# The Debian packages as a user gets them.
#   package_test.sh build WORK CPACK BUILD_DIR   make the packages and unpack them into WORK/root
#   package_test.sh CHECK WORK VERSION           one check on the unpacked packages
# Every wait below waits for an event (a line in a log, a file) with a generous bound that only
# ends a hung run; nothing is judged by how long it took.
set -euo pipefail
check=$1
work=$2
root=$work/root
debs=$work/debs

fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs the condition until it holds; fails after the bound (seconds).
wait_for() {
    local what=$1 bound=$2
    shift 2
    local deadline=$((SECONDS + bound))
    until "$@"; do
        ((SECONDS < deadline)) || fail "gave up waiting for $what"
        sleep 0.1
    done
}

tmp=
pids=()
cleanup() {
    local p
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        p=${pids[i]}
        kill "$p" 2>/dev/null || true
        wait "$p" 2>/dev/null || true
    done
    [[ -z $tmp ]] || rm -rf "$tmp"
}
trap cleanup EXIT

new_tmp() {
    tmp=$(mktemp -d "${TMPDIR:-/tmp}/meters-package.XXXXXX")
    # Qt warns on standard error without a runtime folder; the checks read standard error.
    export XDG_RUNTIME_DIR=$tmp/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
}

# An Xvfb of our own on a free display (it tells which on its standard output).
start_display() {
    Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp >"$tmp/display" 2>"$tmp/xvfb.log" &
    pids+=($!)
    wait_for "Xvfb to start" 60 test -s "$tmp/display"
    export DISPLAY=":$(head -n1 "$tmp/display")"
}

# boardsim from the package, logging each byte it receives; sets BOARD to its terminal.
start_board() {
    "$root/usr/bin/boardsim" --log "$tmp/board.log" "$@" >"$tmp/board.out" 2>&1 &
    pids+=($!)
    wait_for "boardsim to print its terminal" 60 test -s "$tmp/board.out"
    BOARD=$(head -n1 "$tmp/board.out")
}

# The bytes the board received, one hex byte per line.
board_bytes() { awk '{print $2}' "$tmp/board.log" 2>/dev/null; }

# At least n low-byte requests each followed by a high-byte request: the window only asks for
# the high byte once the low byte's reply has reached it.
replies_reach_window() {
    local n=$1
    (($(board_bytes | tr '\n' ' ' | grep -o 'fe ff' | wc -l) >= n))
}

# The four-channel window moves to the next input only when a reading is complete: every input
# in order, twice round.
all_inputs_read() {
    board_bytes | tr '\n' ' ' | grep -q '00 fe ff 01 fe ff 02 fe ff 03 fe ff 00 fe ff 01 fe ff 02 fe ff 03'
}

# The file holds at least n lines.
has_lines() { [[ -f $1 ]] && (($(wc -l <"$1") >= $2)); }

run_program() {
    local program=$1
    shift
    "$root/usr/bin/$program" "$@" >"$tmp/$program.out" 2>"$tmp/$program.err" &
    pids+=($!)
    PROGRAM_PID=$!
}

case "$check" in
build)
    cpack=$3
    build_dir=$4
    rm -rf "$work"
    mkdir -p "$debs" "$root"
    (cd "$build_dir" && "$cpack" -G DEB -B "$debs" >"$work/cpack.log") ||
        { cat "$work/cpack.log" >&2; fail "cpack"; }
    rm -rf "$debs/_CPack_Packages"
    for deb in "$debs"/*.deb; do
        dpkg-deb -x "$deb" "$root"
        echo "$(basename "$deb"): $(du -k "$deb" | cut -f1) KiB"
        dpkg-deb -f "$deb" Depends
    done
    ;;
files)
    for program in unimeter quadmeter; do
        id=example.medidor.$program
        for f in usr/bin/$program usr/share/applications/$id.desktop \
            usr/share/metainfo/$id.metainfo.xml usr/share/icons/hicolor/scalable/apps/$program.svg \
            usr/share/icons/hicolor/48x48/apps/$program.png usr/share/man/man1/$program.1.gz; do
            [[ -s $root/$f ]] || fail "$f is missing"
        done
        # Not even a hint from the desktop entry's validator; no warning from AppStream's.
        out=$(desktop-file-validate "$root/usr/share/applications/$id.desktop" 2>&1) ||
            fail "$id.desktop: $out"
        [[ -z $out ]] || fail "$id.desktop: $out"
        out=$(appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$id.metainfo.xml" 2>&1) ||
            fail "$id.metainfo.xml: $out"
        ! grep -q '^[WE]:' <<<"$out" || fail "$id.metainfo.xml: $out"
        grep -q "<release version=\"$3\"" "$root/usr/share/metainfo/$id.metainfo.xml" ||
            fail "$id.metainfo.xml does not name release $3"
        identify -format '%w %h\n' "$root/usr/share/icons/hicolor/48x48/apps/$program.png" |
            grep -qx '48 48' || fail "$program's 48x48 icon is not 48 x 48"
    done
    # The board's guide ships with the meters, whole, and every manual says where it is.
    guide=usr/share/doc/meters/firmware-README.md.gz
    [[ -s $root/$guide ]] || fail "$guide is missing"
    grep -q "Never more than 5 V on a pin" <<<"$(zcat "$root/$guide")" ||
        fail "$guide is not the board's guide with its wiring and safety limit"
    for page in "$root"/usr/share/man/man1/*.1.gz; do
        warnings=$(zcat "$page" | LC_ALL=C.UTF-8 groff -man -ww -z 2>&1) || fail "$page"
        [[ -z $warnings ]] || fail "$page: $warnings"
        # Read as the reader sees it: plain text, lines long enough never to break the path.
        text=$(zcat "$page" | LC_ALL=C.UTF-8 groff -man -Tascii -P-cbou -rLL=300n -rHY=0 2>/dev/null)
        grep -qF "/$guide" <<<"$text" || fail "$(basename "$page") does not point to /$guide"
        # Every optional part closes on the line it opens, in the synopsis and the options alike.
        unpaired=$(awk '{ if (gsub(/\[/, "[") != gsub(/\]/, "]")) print }' <<<"$text")
        [[ -z $unpaired ]] || fail "$(basename "$page"): a bracket without its pair: $unpaired"
    done
    # Qt's own dialogs speak the windows' Spanish only with Qt's translations installed.
    dpkg-deb -f "$debs"/meters_*.deb Depends | grep -qw qt6-translations-l10n ||
        fail "the meters package does not depend on qt6-translations-l10n"
    # The udev rule that lets the user at the desk open the usual boards, as it is in the tree.
    rule=usr/lib/udev/rules.d/70-meters-boards.rules
    [[ -s $root/$rule ]] || fail "$rule is missing"
    cmp -s "$root/$rule" "$(dirname "$0")/../../packaging/70-meters-boards.rules" ||
        fail "$rule is not the tree's rule"
    for f in usr/bin/boardsim usr/bin/meterlog usr/share/man/man1/meterlog.1.gz \
        usr/share/meters/firmware/voltmeter_board.hex \
        usr/share/meters/firmware/voltmeter_board/voltmeter_board.ino; do
        [[ -s $root/$f ]] || fail "$f is missing"
    done
    # avrsim, where it was packaged, runs the firmware installed beside it by default.
    if [[ -x $root/usr/bin/avrsim ]]; then
        elf=$(realpath "$root/usr/share/meters/firmware/voltmeter_board.elf")
        "$root/usr/bin/avrsim" --help | grep -qF "$elf" ||
            fail "avrsim does not default to the firmware installed beside it"
    fi
    echo "files, desktop entries, metainfo and manuals are in order"
    ;;
lintian)
    # All the packages in one run: lintian's start-up, its profile and checks, is paid once.
    out=$(lintian --tag-display-limit 0 "$debs"/*.deb 2>&1 || true)
    [[ -z $out ]] || echo "$out"
    ! grep -q '^E:' <<<"$out" || fail "lintian reports errors"
    ;;
command_line)
    new_tmp
    for program in unimeter quadmeter; do
        bin=$root/usr/bin/$program
        # Help and version need no display.
        out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$bin" --help) || fail "$program --help"
        for option in --ports --connect[=N] --record --version; do
            grep -qF -- "$option" <<<"$out" || fail "$program --help does not show $option"
        done
        out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$bin" --version) || fail "$program --version"
        [[ $out == "$program $3" ]] || fail "$program --version says '$out'"
        # A mistake: a message on standard error, status 2, and no window (nothing to show it on
        # would be needed: the offscreen platform stands in for a display).
        status=0
        QT_QPA_PLATFORM=offscreen "$bin" --bogus >"$tmp/out" 2>"$tmp/err" || status=$?
        ((status == 2)) || fail "$program --bogus ended with $status"
        grep -q "^$program: Unknown option 'bogus'" "$tmp/err" || fail "$program --bogus: $(cat "$tmp/err")"
        [[ ! -s $tmp/out ]] || fail "$program --bogus wrote to standard output"
        # No display: one line that says what to set, and status 1 rather than an abort.
        status=0
        env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin" >"$tmp/out" 2>"$tmp/err" ||
            status=$?
        ((status == 1)) || fail "$program without a display ended with $status"
        grep -q "^$program: no display: " "$tmp/err" || fail "$program without a display: $(cat "$tmp/err")"
    done
    echo "--help, --version, a bad option and a missing display behave"
    ;;
unimeter | quadmeter)
    new_tmp
    start_display
    start_board
    run_program "$check" --ports "$BOARD" --connect --record "$tmp/$check.csv"
    if [[ $check == unimeter ]]; then
        wait_for "unimeter's readings" 120 replies_reach_window 5
        input=''
    else
        wait_for "quadmeter's readings of A0 to A3" 120 all_inputs_read
        input='A[0-3]'
    fi
    # Every reading the window completed is in the record, behind one header.
    wait_for "$check's record" 120 has_lines "$tmp/$check.csv" 5
    kill -0 "$PROGRAM_PID" || fail "$check ended: $(cat "$tmp/$check.err")"
    [[ $(head -n1 "$tmp/$check.csv") == time,input,reading,volts ]] || fail "no record header"
    tail -n +2 "$tmp/$check.csv" | head -n 4 |
        grep -Evq "^[0-9-]+T[0-9:.]+[+-][0-9:]+,$input,[0-9]+,[0-9.]+$" &&
        fail "record lines: $(cat "$tmp/$check.csv")"
    echo "$check, unpacked from the package, reads the board on COM1 and records it"
    ;;
meterlog)
    new_tmp
    start_board --reading 2=512
    out=$("$root/usr/bin/meterlog" --version) || fail "meterlog --version"
    [[ $out == "meterlog $3" ]] || fail "meterlog --version says '$out'"
    # No display: a record of eight readings, the header first, A2 at its reading.
    env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/meterlog" --device "$BOARD" --count 8 \
        --output "$tmp/run.csv" 2>"$tmp/meterlog.err" || fail "meterlog: $(cat "$tmp/meterlog.err")"
    (($(wc -l <"$tmp/run.csv") == 9)) || fail "the record: $(cat "$tmp/run.csv")"
    [[ $(head -n1 "$tmp/run.csv") == time,input,reading,volts ]] || fail "no header"
    grep -q ',A2,512,27.5$' "$tmp/run.csv" || fail "no A2 reading: $(cat "$tmp/run.csv")"
    "$root/usr/bin/meterlog" --summary "$tmp/run.csv" | grep -q '^A2 .* 27.500 ' ||
        fail "meterlog --summary"
    echo "meterlog, unpacked from the package, records the board without a display"
    ;;
lab)
    # meterlab in a package of its own that brings Mosquitto; the meters never need it.
    dpkg-deb -f "$debs"/meters-lab_*.deb Depends | grep -qw mosquitto ||
        fail "meters-lab does not depend on mosquitto"
    ! dpkg-deb -f "$debs"/meters_*.deb Depends | grep -qw mosquitto ||
        fail "the meters package depends on mosquitto"
    dpkg-deb -c "$debs"/meters_*.deb | grep -q meterlab && fail "meterlab is in the meters package"
    id=example.medidor.meterlab
    for f in usr/bin/meterlab usr/share/man/man1/meterlab.1.gz usr/share/applications/$id.desktop \
        usr/share/icons/hicolor/scalable/apps/meterlab.svg \
        usr/share/icons/hicolor/48x48/apps/meterlab.png usr/share/doc/meters-lab/copyright \
        usr/share/meters/lab/page/index.html usr/share/meters/lab/page/js/main.js \
        usr/share/meters/lab/page/uPlot.iife.min.js usr/share/meters/lab/page/uPlot.min.css; do
        [[ -s $root/$f ]] || fail "$f is missing"
    done
    dpkg-deb -c "$debs"/meters_*.deb | grep -q share/meters/lab && fail "the lab page is in the meters package"
    out=$(desktop-file-validate "$root/usr/share/applications/$id.desktop" 2>&1) ||
        fail "$id.desktop: $out"
    [[ -z $out ]] || fail "$id.desktop: $out"
    grep -qx 'Terminal=true' "$root/usr/share/applications/$id.desktop" ||
        fail "$id.desktop does not open a terminal, where meterlab prints the page's address"
    out=$("$root/usr/bin/meterlab" --version) || fail "meterlab --version"
    [[ $out == "meterlab $3" ]] || fail "meterlab --version says '$out'"
    "$root/usr/bin/meterlab" --help | grep -q -- '--lab-password-file' || fail "meterlab --help"
    status=0
    "$root/usr/bin/meterlab" --bogus >/dev/null 2>&1 || status=$?
    ((status == 2)) || fail "meterlab --bogus ended with $status"
    # Started as a teacher starts it (its broker and page on free loopback ports here): the two
    # lines, the API answering, and a clean end that takes its broker along.
    new_tmp
    XDG_STATE_HOME=$tmp/state METERLAB_BROKER_PORT=0 METERLAB_BROKER_ADDRESS=127.0.0.1 \
        "$root/usr/bin/meterlab" --listen 127.0.0.1:0 >"$tmp/lab.out" 2>"$tmp/lab.err" &
    pids+=($!)
    lab=$!
    wait_for "meterlab's two lines" 60 has_lines "$tmp/lab.out" 2
    grep -q '^lab page: http://.*:[0-9]*/$' "$tmp/lab.out" || fail "meterlab said: $(cat "$tmp/lab.out")"
    grep -q '^benches publish with: quadmeter --publish mqtt://.*:[0-9]*/lab/<bench>$' "$tmp/lab.out" ||
        fail "meterlab said: $(cat "$tmp/lab.out")"
    port=$(sed -n 's|^lab page: http://.*:\([0-9]*\)/$|\1|p' "$tmp/lab.out")
    exec 3<>"/dev/tcp/127.0.0.1/$port"
    printf 'GET /api/benches HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n' >&3
    answer=$(cat <&3)
    exec 3<&-
    grep -q '^HTTP/1.1 200' <<<"$answer" || fail "/api/benches: $answer"
    # The page from the package's own folder, with the module it starts from.
    exec 3<>"/dev/tcp/127.0.0.1/$port"
    printf 'GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n' >&3
    answer=$(cat <&3)
    exec 3<&-
    grep -q '^HTTP/1.1 200' <<<"$answer" && grep -q 'src="js/main.js"' <<<"$answer" ||
        fail "/: $answer"
    broker=$(pgrep -P "$lab" mosquitto) || fail "no broker of meterlab's own"
    kill -TERM "$lab"
    status=0
    wait "$lab" || status=$?
    ((status == 0)) || fail "meterlab ended with $status: $(cat "$tmp/lab.err")"
    ! kill -0 "$broker" 2>/dev/null || fail "meterlab's broker outlived it"
    echo "meterlab, in its own package with Mosquitto, starts its broker, serves and ends cleanly"
    ;;
open_failure)
    new_tmp
    start_display
    # A port whose device is not there: the window's own box, and why and what to do on
    # standard error for whoever started it from a terminal.
    run_program unimeter --ports "$tmp/no-such-board" --connect
    wait_for "the reason on standard error" 120 grep -q . "$tmp/unimeter.err"
    said="unimeter: cannot open COM1 ($tmp/no-such-board): the device does not exist; is the board"
    said+=" plugged in? serial ports present now: "
    [[ $(cat "$tmp/unimeter.err") == "$said"* ]] ||
        fail "standard error says: $(cat "$tmp/unimeter.err")"
    (($(wc -l <"$tmp/unimeter.err") == 1)) || fail "more than one line: $(cat "$tmp/unimeter.err")"
    kill -0 "$PROGRAM_PID" || fail "unimeter ended"
    echo "an open failure is reported on standard error in one line"
    ;;
*)
    fail "unknown check $check"
    ;;
esac
