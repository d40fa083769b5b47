#!/usr/bin/python3
"""Start-up time of Tarnishworks: from starting the process to its main window being viewable.

Runs the application several times against a display (run it under Xvfb, for example
`xvfb-run -a -s "-screen 0 1920x1080x24" bench/startup_time.py build/app/Tarnishworks`), each time
with a private XDG_CONFIG_HOME and XDG_RUNTIME_DIR, and reports the first start (no settings
file yet) and the following starts (settings present) separately. The window is detected by
polling xwininfo, which adds a few milliseconds of granularity to each figure.
"""
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time


def window_viewable():
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    for line in tree.splitlines():
        if '"Tarnishworks"' in line:
            window = line.split()[0]
            info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
            if "IsViewable" in info:
                return True
    return False


def one_start(app, config, runtime, args):
    env = dict(os.environ, XDG_CONFIG_HOME=config, XDG_RUNTIME_DIR=runtime, HOME=config)
    t0 = time.monotonic()
    proc = subprocess.Popen([app] + args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = t0 + 20.0
        while time.monotonic() < deadline:
            if window_viewable():
                return time.monotonic() - t0
            if proc.poll() is not None:
                raise RuntimeError("the application ended before showing its window")
            time.sleep(0.002)
        raise RuntimeError("no window within 20 s")
    finally:
        if proc.poll() is None:
            proc.send_signal(signal.SIGTERM)
            proc.wait(timeout=10)


def main():
    app = sys.argv[1] if len(sys.argv) > 1 else "build/app/Tarnishworks"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    # The build's sample photograph, in generated/ of the build that made the program.
    sample = os.path.join(os.path.dirname(os.path.abspath(app)), "..", "generated", "sample-photo.jpg")
    if not os.path.exists(sample):
        sys.exit("no sample photograph at %s: build the program first" % sample)
    args = [sample]
    if not os.environ.get("DISPLAY"):
        sys.exit("needs a display: run under xvfb-run")

    first, later = [], []
    for _ in range(runs):
        base = tempfile.mkdtemp(prefix="tw-startup-")
        runtime = os.path.join(base, "run")
        os.mkdir(runtime, 0o700)
        try:
            first.append(one_start(app, base, runtime, args))
            for _ in range(2):
                later.append(one_start(app, base, runtime, args))
        finally:
            shutil.rmtree(base, ignore_errors=True)

    def show(name, values):
        ms = [v * 1000 for v in values]
        print(f"{name}: runs {len(ms)}, median {statistics.median(ms):.0f} ms, "
              f"min {min(ms):.0f} ms, max {max(ms):.0f} ms")

    show("first start (no settings)", first)
    show("later starts (settings present)", later)


if __name__ == "__main__":
    main()
