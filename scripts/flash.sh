#!/usr/bin/env bash
# Writes the board firmware (the HEX the firmware tests ran) to an Arduino Uno or Nano
# (ATmega328P) through its bootloader on the USB serial port.
#
#   scripts/flash.sh [OPTIONS] [DEVICE]
#
#   DEVICE              serial port of the board; default: the first /dev/ttyACM*, else the
#                       first /dev/ttyUSB*
#   --old-bootloader    Nano with the old bootloader (57600 bit/s instead of 115200)
#   --baud N            bootloader bit rate (also FLASH_BAUD)
#   --hex FILE          firmware to write (also FLASH_HEX; default:
#                       $BUILD_DIR/firmware/voltmeter_board.hex, BUILD_DIR default build/)
#   -n, --dry-run       say what would be written where, and the avrdude command, without
#                       touching a board (none need be plugged in)
#   -h, --help          this text
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
HEX=${FLASH_HEX:-$BUILD_DIR/firmware/voltmeter_board.hex}
BAUD=${FLASH_BAUD:-115200}
DEVICE=
DRY_RUN=0

usage() { sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; }
fail() { echo "flash: $*" >&2; exit 1; }

while (($#)); do
    case "$1" in
    --old-bootloader) BAUD=57600 ;;
    --baud) (($# > 1)) || fail "--baud needs a value"; BAUD=$2; shift ;;
    --baud=*) BAUD=${1#*=} ;;
    --hex) (($# > 1)) || fail "--hex needs a file"; HEX=$2; shift ;;
    --hex=*) HEX=${1#*=} ;;
    -n | --dry-run) DRY_RUN=1 ;;
    -h | --help) usage; exit 0 ;;
    -*) usage >&2; fail "unknown option $1" ;;
    *) [[ -z $DEVICE ]] || fail "only one device, please"; DEVICE=$1 ;;
    esac
    shift
done
[[ $BAUD =~ ^[0-9]+$ ]] || fail "bit rate must be a number: $BAUD"

((DRY_RUN)) || command -v avrdude >/dev/null || fail "avrdude is not installed (Debian package avrdude)"
[[ -f $HEX ]] || fail "no firmware at $HEX: build first (./run build)"

# USB serial ports in numeric order, Arduino-style (ACM) first.
first_port() {
    local pattern dev
    for pattern in /dev/ttyACM /dev/ttyUSB; do
        for dev in $(compgen -G "$pattern*" | sort -V); do
            [[ -c $dev ]] && { echo "$dev"; return 0; }
        done
    done
    return 1
}

if [[ -z $DEVICE ]] && ((DRY_RUN)); then
    DEVICE=$(first_port) || {
        DEVICE=/dev/ttyACM0
        echo "No board is plugged in now; the first one would most likely be $DEVICE."
    }
elif [[ -z $DEVICE ]]; then
    DEVICE=$(first_port) || fail "no board found: no /dev/ttyACM* or /dev/ttyUSB* device.
  Plug the board in with a data-capable USB cable, check 'dmesg | tail' for the port it got,
  or name the port: ./run flash /dev/ttyUSB0"
fi
cmd=(avrdude -c arduino -p m328p -P "$DEVICE" -b "$BAUD" -D -U "flash:w:$HEX:i")
if ((DRY_RUN)); then
    echo "Would write $HEX to the ATmega328P on $DEVICE at $BAUD bit/s:"
    printf '%q ' "${cmd[@]}"
    echo
    exit 0
fi
[[ -e $DEVICE ]] || fail "$DEVICE does not exist"
[[ -c $DEVICE ]] || fail "$DEVICE is not a serial device"
if [[ ! -r $DEVICE || ! -w $DEVICE ]]; then
    fail "no permission to use $DEVICE: add yourself to its group (often: sudo usermod -aG dialout \$USER, then log in again)"
fi
echo "Writing $HEX to the ATmega328P on $DEVICE at $BAUD bit/s"

if ! "${cmd[@]}"; then
    other=115200
    [[ $BAUD == 115200 ]] && other=57600
    fail "avrdude failed. If it said 'not in sync', the bootloader may want $other bit/s:
  ./run flash --baud $other $DEVICE   (a Nano with the old bootloader: --old-bootloader)
  Close any program that holds the port (the meters, a serial monitor) and try again."
fi
echo "Done. The board answers at 9600 bit/s; see firmware/README.md to check it from a shell."
