#!/usr/bin/python3
"""The unattended run (`Tarnishworks -r in,out`) on a 24 MP JPEG beside `vips copy` of the same file.

    xvfb-run -a bench/run_beside_vips.py build/app/Tarnishworks [runs] [--cpus 0-3]

Makes a 6000 x 4000 JPEG from the build's sample photograph (stretched, a little grain, quality
90), then runs, in turn, the program in a fresh private folder (HOME and XDG_CONFIG_HOME) and
`vips copy in.jpg out.jpg[Q=85]` (the quality the run writes), both pinned to --cpus by taskset,
the given number of times (40). Each process's time is wall time from start to exit, its memory
the peak resident size from wait4 (this script stays small, as a child starts with its
parent's peak); the decoded picture is 6000 x 4000 x 4 bytes.

The run draws its look at random and tells no one which, so the figures are over all runs: with
40 runs every one of the seven looks is drawn with a chance of about 99 %, and the slowest run and
the highest peak bound every look's best. Printed: best, median and slowest time of each side, the
program's best, median and slowest over vips' best and its median over vips' median, and the
highest peak of each over the decoded picture.

Each run starts in a fresh folder, as the program's first start on a machine, whose first steps
install the built-in presets there. With --later every run uses one folder that a run before the
timed ones has set up: the runs are those of a program started before.

With --per-look (as root, with the kernel's tracing folder) each run's look is read off a return
probe on the program's random look choice (`GenericAppComponent::randomEffectIndex`), and the runs
go on until every look has the given number of runs (5 here is the goal's best of 5); the figures
are then given per look, beside vips' best and median over all its runs.

Needs /usr/bin/python3 with python3-opencv and `vips` (libvips-tools).
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# The order the looks are offered in, which the random choice indexes.
LOOK_NAMES = ["Pop", "Bleached", "Classic", "Distressed", "Gritty", "Worn", "Worn Pop"]
TRACING = "/sys/kernel/tracing"


class LookProbe:
    """A return probe on the random look choice; `look(pid)` reads what a finished run drew."""

    def __init__(self, program):
        symbols = subprocess.run(["nm", program], check=True, capture_output=True, text=True).stdout
        offsets = [line.split()[0] for line in symbols.splitlines()
                   if line.endswith(" _ZN19GenericAppComponent17randomEffectIndexEv")]
        if len(offsets) != 1:
            sys.exit("the program has no symbol for its random look choice")
        if not os.path.exists(os.path.join(TRACING, "uprobe_events")):
            subprocess.run(["mount", "-t", "tracefs", "nodev", TRACING], check=True)
        self.write("uprobe_events", f"r:twlook/drawn {program}:0x{offsets[0]} look=$retval:s32\n", "a")
        self.write("events/twlook/drawn/enable", "1")
        self.write("trace", "")

    @staticmethod
    def write(name, text, mode="w"):
        # Unbuffered and without the seek Python's append mode makes, which the tracing files refuse.
        flags = os.O_WRONLY | (os.O_APPEND if mode == "a" else os.O_TRUNC)
        fd = os.open(os.path.join(TRACING, name), flags)
        try:
            os.write(fd, text.encode())
        finally:
            os.close(fd)

    def look(self, pid):
        with open(os.path.join(TRACING, "trace")) as f:
            lines = [line for line in f if "drawn:" in line and f"-{pid} " in line]
        self.write("trace", "")
        if len(lines) != 1:
            sys.exit(f"run {pid}: {len(lines)} look choices seen")
        return LOOK_NAMES[int(lines[0].rsplit("look=", 1)[1])]

    def remove(self):
        self.write("events/twlook/drawn/enable", "0")
        self.write("uprobe_events", "-:twlook/drawn\n", "a")

DECODED = 6000 * 4000 * 4


def make_photo(sample, target):
    # In a process of its own: a child started from this one carries its peak resident size, which
    # would count the picture and the library against the program measured.
    import cv2
    import numpy as np
    picture = cv2.resize(cv2.imread(sample), (6000, 4000), interpolation=cv2.INTER_CUBIC)
    picture = cv2.add(picture, np.random.default_rng(7).integers(0, 8, picture.shape, dtype=np.uint8))
    cv2.imwrite(target, picture, [cv2.IMWRITE_JPEG_QUALITY, 90])


def timed(args, env=None):
    """Wall seconds, peak resident bytes and the pid of one run."""
    start = time.monotonic()
    proc = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.monotonic() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit(f"{args[3]} failed with {proc.returncode}")
    return seconds, usage.ru_maxrss * 1024, proc.pid


def report(name, runs, vips):
    """One row: best, median and slowest time, their ratios to vips' best, and the peak."""
    times = sorted(r[0] for r in runs)
    peak = max(r[1] for r in runs)
    vips_times = sorted(r[0] for r in vips)
    print(f"{name:16}{len(times):5}{times[0] * 1000:8.0f}{statistics.median(times) * 1000:8.0f}"
          f"{times[-1] * 1000:8.0f}{times[0] / vips_times[0]:10.2f}{statistics.median(times) / vips_times[0]:10.2f}"
          f"{times[-1] / vips_times[0]:10.2f}{statistics.median(times) / statistics.median(vips_times):9.2f}"
          f"{peak / 1e6:8.0f}{peak / DECODED:8.2f}")


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--make":
        make_photo(sys.argv[2], sys.argv[3])
        return
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("runs", nargs="?", type=int, help="runs (40), or runs of each look with --per-look (5)")
    parser.add_argument("--cpus", default="0-3")
    parser.add_argument("--per-look", action="store_true")
    parser.add_argument("--later", action="store_true", help="time later starts in one folder set up by an untimed run")
    parser.add_argument("--sample", help="photograph to stretch (default: the build's sample photograph)")
    args = parser.parse_args()
    runs = args.runs or (5 if args.per_look else 40)
    program = os.path.abspath(args.program)
    sample = args.sample or os.path.join(os.path.dirname(os.path.dirname(program)), "generated", "sample-photo.jpg")

    folder = tempfile.mkdtemp(prefix="tw-run-vips-")
    probe = None
    try:
        photo = os.path.join(folder, "in.jpg")
        subprocess.run([sys.executable, os.path.abspath(__file__), "--make", sample, photo], check=True)
        probe = LookProbe(program) if args.per_look else None
        ours, peers, looks = [], [], {}
        pin = ["taskset", "-c", args.cpus]

        def enough():
            if probe is None:
                return len(ours) >= runs
            return len(looks) == len(LOOK_NAMES) and min(len(v) for v in looks.values()) >= runs

        while not enough():
            if len(ours) > 60 * runs:
                sys.exit("the looks drawn are too uneven to finish")
            home = os.path.join(folder, "home")
            out = os.path.join(folder, "out.jpg")
            env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"))
            if not args.later or not os.path.isdir(home):
                shutil.rmtree(home, ignore_errors=True)
                os.makedirs(os.path.join(home, "config"))
                if args.later:
                    subprocess.run(pin + [program, "-r", photo + "," + out], env=env, check=True,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for stale in (out, os.path.join(folder, "vips.jpg")):
                if os.path.exists(stale):
                    os.remove(stale)
            run = timed(pin + [program, "-r", photo + "," + out], env)
            if not os.path.exists(out):
                sys.exit("the run wrote nothing")
            ours.append(run)
            if probe is not None:
                looks.setdefault(probe.look(run[2]), []).append(run)
            peers.append(timed(pin + ["vips", "copy", photo, os.path.join(folder, "vips.jpg") + "[Q=85]"]))

        starts = "later starts in one set-up folder" if args.later else "first starts in fresh folders"
        print(f"cores {args.cpus}; {starts}; {len(ours)} runs of each side, alternating; decoded picture "
              f"{DECODED / 1e6:.0f} MB; times in ms; ratios over vips copy's best (and median over median)")
        print(f"{'':16}{'runs':>5}{'best':>8}{'median':>8}{'slowest':>8}{'best/':>10}{'median/':>10}{'slowest/':>10}"
              f"{'med/med':>9}{'peak MB':>8}{'/image':>8}")
        report("vips copy", peers, peers)
        report("Tarnishworks -r", ours, peers)
        for name in LOOK_NAMES:
            if name in looks:
                report("  " + name, looks[name], peers)
    finally:
        if probe is not None:
            probe.remove()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
