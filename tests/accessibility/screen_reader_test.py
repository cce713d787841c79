#!/usr/bin/env python3
"""A gauge read as a screen reader reads it, end to end.

Runs inside a D-Bus session of its own (dbus-run-session). Starts an X server, the
accessibility bus, a simulated board holding one input at fixed volts and the real meter
window connected to it; then, as an assistive technology client over AT-SPI, finds the
window's gauge by its name and checks that its value is the board's reading in volts. It
then changes the board's input and waits for the gauge's value-change event carrying the
new reading. Everything it starts, it ends.
"""

import argparse
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# A busy machine can take a while to start an X server, a bus and a Qt program.
OVERALL_SECONDS = 90.0
POLL_SECONDS = 0.1


class Failure(Exception):
    pass


def reading_volts(volts):
    """The volts the meter shows for boardsim --volts: reading round(V*1024/55), clamped to
    10 bits, times 55/1024 (exact in binary, so the window's value must match to the bit)."""
    reading = min(1023, max(0, int(volts * 1024 / 55 + 0.5)))
    return reading * 55 / 1024


class Processes:
    """Children started by the test, ended in reverse order."""

    def __init__(self):
        self.children = []

    def start(self, name, argv, **kwargs):
        try:
            child = subprocess.Popen(argv, **kwargs)
        except OSError as e:
            raise Failure(f"cannot start {name}: {e}")
        self.children.append((name, child))
        return child

    def end_all(self):
        for name, child in reversed(self.children):
            if child.poll() is None:
                child.send_signal(signal.SIGTERM)
                try:
                    child.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    print(f"{name} ignored SIGTERM; killing it", file=sys.stderr)
                    child.kill()
                    child.wait()
        self.children.clear()


def remaining(deadline):
    left = deadline - time.monotonic()
    if left <= 0:
        raise Failure("timed out")
    return left


def read_line(stream, deadline, what):
    """One line from a child's pipe, waiting for it no longer than the deadline."""
    data = b""
    while not data.endswith(b"\n"):
        ready, _, _ = select.select([stream], [], [], remaining(deadline))
        if not ready:
            continue
        chunk = os.read(stream.fileno() if hasattr(stream, "fileno") else stream, 1)
        if not chunk:
            raise Failure(f"{what} ended before printing a line")
        data += chunk
    return data.decode().strip()


def start_x_server(procs, deadline, logs):
    """An Xvfb of our own on a display it picks itself; returns its DISPLAY. It must not reset
    when its last client leaves: the bus launcher's brief visit would otherwise close the door
    on the window connecting just after."""
    read_end, write_end = os.pipe()
    procs.start("Xvfb",
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=logs)
    os.close(write_end)
    try:
        display = read_line(read_end, deadline, "Xvfb")
    finally:
        os.close(read_end)
    return ":" + display


def bus_has(name):
    from gi.repository import Gio, GLib
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                          "org.freedesktop.DBus", "NameHasOwner", GLib.Variant("(s)", (name,)),
                          GLib.VariantType("(b)"), Gio.DBusCallFlags.NONE, -1, None)
    return reply.unpack()[0]


def start_accessibility_bus(procs, launcher, env, deadline, logs):
    procs.start("at-spi-bus-launcher", [launcher, "--launch-immediately"], env=env,
                stdout=logs, stderr=logs)
    while not bus_has("org.a11y.Bus"):
        time.sleep(min(POLL_SECONDS, remaining(deadline)))


def find(node, predicate):
    """The first accessible below node (depth first) for which predicate holds."""
    for child in node:
        if child is None:
            continue
        if predicate(child):
            return child
        found = find(child, predicate)
        if found is not None:
            return found
    return None


def application_of(pyatspi, pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue  # an application going away while we look
    return None


def gauge_value(dial):
    return dial.queryValue().currentValue


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the meter window program")
    parser.add_argument("--boardsim", required=True)
    parser.add_argument("--bus-launcher", required=True, help="at-spi-bus-launcher")
    parser.add_argument("--gauge", required=True, help="the gauge's accessible name")
    parser.add_argument("--input", type=int, default=0, help="the board input the gauge shows")
    parser.add_argument("--volts", type=float, required=True, help="the input's volts at start")
    parser.add_argument("--then", type=float, required=True, help="the volts it changes to")
    parser.add_argument("--digits", help="the indicator's text expected at --volts, if any")
    args = parser.parse_args()

    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        print("needs a D-Bus session: run under dbus-run-session", file=sys.stderr)
        return 2

    procs = Processes()
    work = tempfile.mkdtemp(prefix="meters-a11y-")
    os.chmod(work, 0o700)
    logs_path = os.path.join(work, "children.log")
    deadline = time.monotonic() + OVERALL_SECONDS
    program = os.path.basename(args.program)
    try:
        with open(logs_path, "wb") as logs:
            display = start_x_server(procs, deadline, logs)
            env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=work)
            env.pop("WAYLAND_DISPLAY", None)
            start_accessibility_bus(procs, args.bus_launcher, env, deadline, logs)

            board = procs.start("boardsim",
                                [args.boardsim, "--volts", f"{args.input}={args.volts}"],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=logs)
            terminal = read_line(board.stdout, deadline, "boardsim")

            window_env = dict(env, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
            window = procs.start(program, [args.program, "--ports", terminal, "--connect"],
                                 env=window_env, stdout=logs, stderr=logs)

            # The client side, on the same accessibility bus.
            os.environ["DISPLAY"] = display
            os.environ["XDG_RUNTIME_DIR"] = work
            import pyatspi
            from gi.repository import GLib

            # The application, then its gauge, then the reading: each appears when it does.
            expected = reading_volts(args.volts)
            app = dial = None
            value = None
            while True:
                if window.poll() is not None:
                    raise Failure(f"{program} ended with status {window.returncode}")
                try:
                    if app is None:
                        app = application_of(pyatspi, window.pid)
                    if app is not None and dial is None:
                        dial = find(app, lambda a: a.getRole() == pyatspi.ROLE_DIAL
                                    and a.name == args.gauge)
                    if dial is not None:
                        value = gauge_value(dial)
                        if value == expected:
                            break
                except GLib.Error:
                    app = dial = None  # a window still being built: look again
                try:
                    time.sleep(min(POLL_SECONDS, remaining(deadline)))
                except Failure:
                    raise Failure(f"application found: {app is not None}; gauge "
                                  f"{args.gauge!r} found: {dial is not None}; its value "
                                  f"{value!r}, expected {expected!r}")
            print(f"{program}: the dial {args.gauge!r} reads {value!r} V "
                  f"(the board's {args.volts} V)")

            if args.digits is not None:
                text = find(app, lambda a: a.getRole() == pyatspi.ROLE_LABEL
                            and a.name == args.digits)
                if text is None:
                    raise Failure(f"no text {args.digits!r} for the indicator")
                print(f"{program}: the indicator reads {text.name!r}")

            # A change of the input reaches the screen reader as an event, with the new value.
            changed = reading_volts(args.then)
            heard = []

            def on_value(event):
                try:
                    source = event.source
                    if source.getRole() != pyatspi.ROLE_DIAL or source.name != args.gauge:
                        return
                    value = gauge_value(source)
                    if value == changed:
                        heard.append(value)
                        pyatspi.Registry.stop()
                except Exception:
                    pass  # an event from something going away

            def give_up():
                pyatspi.Registry.stop()
                return False

            pyatspi.Registry.registerEventListener(on_value,
                                                   "object:property-change:accessible-value")
            board.stdin.write(f"{args.input}={args.then}V\n".encode())
            board.stdin.flush()
            GLib.timeout_add(int(remaining(deadline) * 1000), give_up)
            pyatspi.Registry.start()
            pyatspi.Registry.deregisterEventListener(on_value,
                                                     "object:property-change:accessible-value")
            if not heard:
                raise Failure(f"no value-change event of {args.gauge!r} carrying {changed!r}; "
                              f"its value now {gauge_value(dial)!r}")
            print(f"{program}: the dial {args.gauge!r} told its change to {heard[0]!r} V")
        return 0
    except Failure as e:
        print(f"FAILED: {e}", file=sys.stderr)
        with open(logs_path, "rb") as logs:
            sys.stderr.write(logs.read().decode(errors="replace"))
        return 1
    finally:
        procs.end_all()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
