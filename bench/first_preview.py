#!/usr/bin/python3
"""Process start to first preview painted, seen from outside, beside OpenCV's decode and turn.

Starts `Tarnishworks photo.jpg` again and again against a display (run it under Xvfb, for example
`xvfb-run -a -s "-screen 0 1920x1080x24" bench/first_preview.py build/app/Tarnishworks 11 --cpus 4-7`)
and times each start from the moment the process is started to the moment the image view shows the
photo with its look. The photo is a 12 MP JPEG stored sideways with Exif orientation 6, made here
from the build's sample photograph as the open-photo benchmark makes its own (stretched to
4000 x 3000, a little grain, quality 85, an Exif block with orientation 6).

How the painted preview is recognised, from outside the process and without any help from it.
Every start draws its look's settings afresh, so there is no fixed picture to wait for: each start
is its own reference.
  1. Calibration (not timed). One start without a photo gives the empty view; one start with the
     photo, with the window's control map (TW_UI_MAP) on, gives the image view's place in the
     window. Nine pixel rows across the image view, a few pixels inside its edges, are what the
     timed starts read.
  2. Timed starts (no control map): the window of the started process (by its _NET_WM_PID) is
     found, then the nine rows are read with XGetImage every few milliseconds until they have not
     changed for 1.5 s and show a photo (mostly unlike the empty view, not black). The preview was
     painted at the first reading from which the rows stayed as they ended: before it they showed
     the black unpainted window, the photo as opened under the "Rendering..." display, or the
     view laid out for another window size. The time after that reading is the figure; the time
     from the start of the reading before it is the granularity, printed too.
  3. The calibration start is grabbed whole, as fast as it can be, and the same rule is put to
     those grabs: the grab it picks must show the settled preview over the whole image view, or
     the script stops and says so. With --shots the grabs up to the one picked are kept, and for
     every timed start the rows before and at the moment picked and the settled window.
The first paint of the image view (the first reading that is not the black window) is printed
too: what lies between it and the preview is the look's render and its paint.

Each round starts the program twice in a fresh folder (private XDG_CONFIG_HOME, XDG_RUNTIME_DIR,
HOME and TMPDIR): a first start, with no settings yet, and a later start with the settings the first
left. Between them and after them, OpenCV decodes the same file and turns it upright in a fresh
process pinned to the same cores, with one thread: `cv2.imread` (IMREAD_COLOR with
IMREAD_IGNORE_ORIENTATION, so the turn is done once, by `cv2.rotate(ROTATE_90_CLOCKWISE)`). Each
fresh process times its first call (cold: the library's first decode) and a second call (warm);
only the decode and the turn are counted, not the start of Python nor the import. The program and
OpenCV alternate, so a change in the machine's load touches both. Medians of the rounds are
printed with the ratios; the ratio the goal is set against is the later start over the warm call.

The program runs on the cores of --cpus (inherited, as taskset does); this script polls from the
other cores when there are any. Needs /usr/bin/python3 with python3-opencv and python3-xlib
(`./scripts/setup.sh --bench` installs them).
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

try:
    import cv2
    import numpy as np
    from Xlib import X, display as xdisplay, error as xerror
except ImportError as missing:
    sys.exit("needs python3-opencv and python3-xlib (./scripts/setup.sh --bench): %s" % missing)

PHOTO_WIDTH, PHOTO_HEIGHT = 4000, 3000
SAMPLE_ROWS = 9
MATCH_LEVELS = 10  # per channel: a settled window repaints the same pixels
DIFFERENT_LEVELS = 90  # sum over channels: clearly another colour
POLL_SLEEP = 0.0015
SETTLED = 1.5  # seconds without a change in the rows: the start is over
START_LIMIT = 30.0

PEER_CODE = r"""
import sys, time
import cv2
cv2.setNumThreads(1)
path = sys.argv[1]
for name in ("cold", "warm"):
    t0 = time.perf_counter()
    stored = cv2.imread(path, cv2.IMREAD_COLOR | cv2.IMREAD_IGNORE_ORIENTATION)
    upright = cv2.rotate(stored, cv2.ROTATE_90_CLOCKWISE)
    t1 = time.perf_counter()
    if upright is None or upright.shape[:2] != (%d, %d):
        sys.exit("OpenCV did not read the photo")
    print(name, (t1 - t0) * 1000.0, flush=True)
""" % (PHOTO_WIDTH, PHOTO_HEIGHT)


# ---------------------------------------------------------------------------------------------
# The photo


def add_grain(picture):
    """The benchmarks' grain: one step of the same 32-bit linear congruential generator for every
    byte in memory order, noise -6..6 from its top byte."""
    flat = picture.reshape(-1)
    count = flat.size
    block = 4096
    a, c = 1664525, 1013904223
    mul = np.empty(block, np.uint32)
    add = np.empty(block, np.uint32)
    m, k = 1, 0
    for i in range(block):  # the state after i + 1 steps from s is mul[i] * s + add[i]
        m = (m * a) & 0xFFFFFFFF
        k = (k * a + c) & 0xFFFFFFFF
        mul[i], add[i] = m, k
    blocks = (count + block - 1) // block
    starts = np.empty(blocks, np.uint32)
    state = 12345
    for j in range(blocks):
        starts[j] = state
        state = (int(mul[-1]) * state + int(add[-1])) & 0xFFFFFFFF
    out = np.empty(count, np.uint8)
    step = 64  # blocks at a time, so that the work stays in the cache
    for j in range(0, blocks, step):
        states = starts[j:j + step, None] * mul[None, :]
        states += add[None, :]
        noise = ((states >> 24) % 13).astype(np.int16).reshape(-1) - 6
        lo = j * block
        hi = min(count, lo + noise.size)
        out[lo:hi] = np.clip(flat[lo:hi].astype(np.int16) + noise[:hi - lo], 0, 255)
    return out.reshape(picture.shape)


def exif_orientation_block(orientation):
    """An APP1 Exif payload holding only the orientation tag (little-endian TIFF)."""
    return (b"Exif\0\0" + b"II*\0" + (8).to_bytes(4, "little") + (1).to_bytes(2, "little")
            + (0x112).to_bytes(2, "little") + (3).to_bytes(2, "little") + (1).to_bytes(4, "little")
            + orientation.to_bytes(2, "little") + b"\0\0" + (0).to_bytes(4, "little"))


def make_photo(sample, target):
    picture = cv2.imread(sample, cv2.IMREAD_COLOR)
    if picture is None:
        sys.exit("cannot read the sample photograph %s" % sample)
    picture = cv2.resize(picture, (PHOTO_WIDTH, PHOTO_HEIGHT), interpolation=cv2.INTER_CUBIC)
    ok, encoded = cv2.imencode(".jpg", add_grain(picture), [cv2.IMWRITE_JPEG_QUALITY, 85])
    if not ok:
        sys.exit("cannot encode the photo")
    data = encoded.tobytes()
    # The Exif block goes after the JFIF header, where the application's own writer puts it.
    at = 2
    if data[2:4] == b"\xff\xe0":
        at = 4 + int.from_bytes(data[4:6], "big")
    payload = exif_orientation_block(6)
    app1 = b"\xff\xe1" + (len(payload) + 2).to_bytes(2, "big") + payload
    with open(target, "wb") as out:
        out.write(data[:at] + app1 + data[at:])
    upright = cv2.imread(target)  # OpenCV honours the orientation by default: a check of the block
    if upright is None or upright.shape[:2] != (PHOTO_WIDTH, PHOTO_HEIGHT):
        sys.exit("the photo's Exif orientation is not read back as 6")


# ---------------------------------------------------------------------------------------------
# Processes


def parse_cpus(text):
    cpus = set()
    for part in text.split(","):
        if "-" in part:
            lo, hi = part.split("-")
            cpus.update(range(int(lo), int(hi) + 1))
        elif part:
            cpus.add(int(part))
    return cpus


class Pinning:
    """Children inherit the cores of the thread that starts them; this script itself keeps to the
    other cores while it polls."""

    def __init__(self, cpus):
        allowed = os.sched_getaffinity(0)
        if not cpus <= allowed:
            sys.exit("cores %s are not all available (this process may use %s)" % (sorted(cpus), sorted(allowed)))
        self.cpus = cpus
        self.own = (allowed - cpus) or allowed
        os.sched_setaffinity(0, self.own)

    def spawn(self, args, **kwargs):
        os.sched_setaffinity(0, self.cpus)
        try:
            return subprocess.Popen(args, **kwargs)
        finally:
            os.sched_setaffinity(0, self.own)


class Folder:
    """A private set of the folders the program writes to, removed at the end."""

    def __init__(self):
        self.base = tempfile.mkdtemp(prefix="tw-first-preview-")
        self.env = dict(os.environ)
        self.env.pop("TW_UI_MAP", None)
        for name, sub in (("XDG_CONFIG_HOME", "config"), ("XDG_RUNTIME_DIR", "run"), ("HOME", "home"),
                          ("TMPDIR", "tmp")):
            path = os.path.join(self.base, sub)
            os.mkdir(path, 0o700)
            self.env[name] = path

    def remove(self):
        shutil.rmtree(self.base, ignore_errors=True)


def stop(proc):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=15)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def run_peer(pinning, photo):
    proc = pinning.spawn(["/usr/bin/python3", "-c", PEER_CODE, photo], stdout=subprocess.PIPE, text=True)
    out, _ = proc.communicate(timeout=120)
    if proc.returncode != 0:
        sys.exit("the OpenCV peer failed")
    times = dict((line.split()[0], float(line.split()[1])) for line in out.splitlines())
    return times["cold"], times["warm"]


# ---------------------------------------------------------------------------------------------
# The display


class Screen:
    def __init__(self):
        self.display = xdisplay.Display()
        self.root = self.display.screen().root
        self.pid_atom = self.display.intern_atom("_NET_WM_PID")

    def park_pointer(self):
        """The pointer to the screen's corner, away from the window: a pointer resting on the preset
        strip would open its hover pictures."""
        self.root.warp_pointer(0, 0)
        self.display.sync()

    def find_window(self, pid):
        """The largest viewable top-level window of the process, or None."""
        best = None
        try:
            for child in self.root.query_tree().children:
                prop = child.get_full_property(self.pid_atom, X.AnyPropertyType)
                if prop is None or len(prop.value) == 0 or prop.value[0] != pid:
                    continue
                if child.get_attributes().map_state != X.IsViewable:
                    continue
                geometry = child.get_geometry()
                if best is None or geometry.width * geometry.height > best[1] * best[2]:
                    best = (child, geometry.width, geometry.height)
        except xerror.XError:
            return None  # a window went away while it was being asked about
        return best

    def grab(self, window, x, y, width, height):
        """Pixels of the window as an array of rows of RGB, or None while it cannot be read."""
        try:
            reply = window.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
        except xerror.XError:
            return None
        pixels = np.frombuffer(reply.data, np.uint8)
        if pixels.size != width * height * 4:
            sys.exit("the display is not 24-bit with 32 bits a pixel: run Xvfb with -screen 0 WxHx24")
        return pixels.reshape(height, width, 4)[:, :, 2::-1]

    def size(self, window):
        try:
            geometry = window.get_geometry()
        except xerror.XError:
            return None
        return geometry.width, geometry.height

    def origin(self, window):
        at = window.translate_coords(self.root, 0, 0)
        return -at.x, -at.y


class Rows:
    """The rows of the image view that every poll reads, inside its edges."""

    def __init__(self, view, count):
        vx, vy, vw, vh = view
        inset = 6
        self.x0, self.x1 = vx + inset, vx + vw - inset
        top, bottom = vy + inset, vy + vh - inset
        self.ys = [int(top + (bottom - top) * (i + 0.5) / count) for i in range(count)]

    def read(self, screen, window):
        """The rows as one array, or None while the window cannot be read at this size."""
        rows = []
        for y in self.ys:
            row = screen.grab(window, self.x0, y, self.x1 - self.x0, 1)
            if row is None:
                return None
            rows.append(row[0])
        return np.stack(rows).astype(np.int16)

    def cut(self, frame):
        if frame.shape[0] <= max(self.ys) or frame.shape[1] < self.x1:
            return None
        return frame[self.ys, self.x0:self.x1].astype(np.int16)


def same(a, b):
    return a is not None and b is not None and a.shape == b.shape and np.abs(a - b).max() <= MATCH_LEVELS


def painted_index(readings):
    """The first reading from which every later one shows what the last shows: the rows have
    settled on the preview there."""
    final = readings[-1]
    index = len(readings) - 1
    while index > 0 and same(readings[index - 1], final):
        index -= 1
    return index


def looks_like_photo(rows, empty_rows):
    """Settled rows show the photo: a good part of them differs from the empty view (the photo is
    narrower than the view, and a dark look can come close to the empty view's dark box), and they
    are not the black unpainted window."""
    if rows is None:
        return False
    differs = np.abs(rows - empty_rows).sum(axis=2) > DIFFERENT_LEVELS
    return differs.mean() > 0.1 and (rows.sum(axis=2) > DIFFERENT_LEVELS).mean() > 0.5


def wait_for_window(screen, proc, t0):
    while time.monotonic() - t0 < START_LIMIT:
        found = screen.find_window(proc.pid)
        if found is not None:
            return found
        if proc.poll() is not None:
            sys.exit("the program ended before showing its window")
        time.sleep(POLL_SLEEP)
    sys.exit("no window within %.0f s" % START_LIMIT)


def settle(screen, proc, window, t0, minimum):
    """Grabs the whole window until it has not changed for a second and at least `minimum` seconds
    have passed since the start; returns every grab with its time. The window is mapped at one size
    and then given its own, so each grab asks for the size first."""
    frames = []
    last_change = time.monotonic()
    while True:
        size = screen.size(window)
        frame = screen.grab(window, 0, 0, size[0], size[1]) if size is not None else None
        now = time.monotonic()
        if frame is not None:
            if not frames or frame.shape != frames[-1][1].shape or not np.array_equal(frame, frames[-1][1]):
                frames.append((now - t0, frame.copy()))
                last_change = now
            elif now - t0 >= minimum and now - last_change >= SETTLED:
                return frames
        if proc.poll() is not None:
            sys.exit("the program ended during calibration")
        if now - t0 > START_LIMIT:
            sys.exit("the window did not settle within %.0f s" % START_LIMIT)
        time.sleep(POLL_SLEEP)


def read_map(path):
    try:
        with open(path) as f:
            return f.read().splitlines()
    except OSError:
        return []


def calibrate(screen, pinning, app, photo, shots):
    """Finds the image view and checks the rule on whole-window grabs of one start."""
    # The empty view: the program started without a photo.
    folder = Folder()
    screen.park_pointer()
    t0 = time.monotonic()
    proc = pinning.spawn([app], env=folder.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = wait_for_window(screen, proc, t0)[0]
        empty = settle(screen, proc, window, t0, 2.5)[-1][1]
    finally:
        stop(proc)
        folder.remove()

    # The preview, with the control map on to find the image view.
    folder = Folder()
    ui_map = os.path.join(folder.base, "ui-map.txt")
    env = dict(folder.env, TW_UI_MAP=ui_map)
    screen.park_pointer()
    t0 = time.monotonic()
    proc = pinning.spawn([app, photo], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = wait_for_window(screen, proc, t0)[0]
        frames = settle(screen, proc, window, t0, 3.0)
        ox, oy = screen.origin(window)
        view = None
        state = ""
        for line in read_map(ui_map):
            words = line.split()
            if words[:2] == ["control", "GenericAppDocument"]:
                view = [int(v) for v in words[4:8]]
            elif words[:1] == ["state"]:
                state = line
    finally:
        stop(proc)
        folder.remove()
    if view is None:
        sys.exit("the control map did not show the image view")
    if " rendering 0 " not in state or " image -" in state:
        sys.exit("the program had not finished its preview when the window settled: %s" % state)
    final = frames[-1][1]
    height, width = final.shape[:2]
    # The window is given its smallest allowed height at some starts and not at others; the image
    # view then grows or shrinks at its bottom only, and the rows are placed in the smaller view.
    if empty.shape[1] != width:
        sys.exit("the window's width differs with a photo (%d, %d)" % (empty.shape[1], width))
    view = (view[0] - ox, view[1] - oy, view[2], view[3] - max(0, height - min(empty.shape[0], height)))
    rows = Rows(view, SAMPLE_ROWS)
    empty_rows = rows.cut(empty)
    if not looks_like_photo(rows.cut(final), empty_rows):
        sys.exit("the settled window does not show a photo in the image view")

    # The rule on the whole-window grabs: the grab it picks must show the preview all over the view.
    index = painted_index([rows.cut(frame) for _, frame in frames])
    vx, vy, vw, vh = view
    area = (slice(max(vy, 0), min(vy + vh, height)), slice(max(vx, 0), min(vx + vw, width)))
    picked = frames[index][1]
    off = (np.abs(picked[area].astype(np.int16) - final[area].astype(np.int16)).max(axis=2) > MATCH_LEVELS).mean()
    if off > 0.001:
        sys.exit("the grab the rule picks (%.0f ms) differs from the settled preview in %.1f %% of the image view"
                 % (frames[index][0] * 1000, off * 100))
    if index == 0:
        sys.exit("the first grab already showed the preview: nothing before it to tell it from")
    if shots:
        cv2.imwrite(os.path.join(shots, "calibration-empty.png"), empty[:, :, ::-1])
        marked = final[:, :, ::-1].copy()
        for y in rows.ys:
            cv2.line(marked, (rows.x0, y), (rows.x1 - 1, y), (0, 0, 255), 1)
        cv2.imwrite(os.path.join(shots, "calibration-rows.png"), marked)
        for i, (at, frame) in enumerate(frames[:index + 1]):
            tag = "picked" if i == index else "before"
            cv2.imwrite(os.path.join(shots, "calibration-%02d-%04dms-%s.png" % (i, at * 1000, tag)), frame[:, :, ::-1])
    print("calibration: window %dx%d, image view %dx%d at %d,%d; %d rows of %d pixels read each poll; "
          "of %d whole-window grabs the rule picks the one at %.0f ms (%d before it)"
          % (width, height, vw, vh, vx, vy, len(rows.ys), rows.x1 - rows.x0, len(frames), frames[index][0] * 1000, index))
    return rows, empty_rows, (width, min(height, empty.shape[0]))


def timed_start(screen, pinning, app, photo, folder, rows, empty_rows, size, shot):
    """One start: the rows are read every poll until they have not changed for a while; the preview
    was painted at the first reading from which they stayed as they ended."""
    screen.park_pointer()
    t0 = time.monotonic()
    proc = pinning.spawn([app, photo], env=folder.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = wait_for_window(screen, proc, t0)[0]
        shown = time.monotonic() - t0
        readings, before, after = [], [], []
        last_change = time.monotonic()
        while True:
            b = time.monotonic()
            reading = rows.read(screen, window)
            a = time.monotonic()
            if not readings or not same(reading, readings[-1]):
                last_change = a
            readings.append(reading)
            before.append(b - t0)
            after.append(a - t0)
            if a - last_change >= SETTLED and looks_like_photo(reading, empty_rows):
                break
            if proc.poll() is not None:
                sys.exit("the program ended before painting its preview")
            if a - t0 > START_LIMIT:
                where = os.path.join(tempfile.gettempdir(), "tw-first-preview-failed.png")
                size = screen.size(window)
                frame = screen.grab(window, 0, 0, size[0], size[1]) if size is not None else None
                if frame is not None:
                    cv2.imwrite(where, frame[:, :, ::-1])
                changed = time.monotonic() - last_change < SETTLED
                sys.exit("the image view did not settle on a photo within %.0f s (%s; the window: %s)"
                         % (START_LIMIT, "still changing" if changed else "not a photo", where))
            time.sleep(POLL_SLEEP)
        settled = screen.size(window)
        if settled is None or settled[0] != size[0] or settled[1] < size[1]:
            sys.exit("the window settled at %s, smaller than the calibrated %s" % (settled, size))
        index = painted_index(readings)
        if index == 0:
            sys.exit("the first reading already showed the preview: nothing to time it from")
        if shot:
            # The rows just before and at the moment picked, then the whole settled window.
            strip = lambda r: np.repeat(r if r is not None else np.zeros_like(readings[-1]), 8, axis=0)
            pair = np.concatenate([strip(readings[index - 1]), np.full((8, readings[-1].shape[1], 3), 255, np.int16),
                                   strip(readings[index])]).astype(np.uint8)
            cv2.imwrite(shot + "-rows.png", pair[:, :, ::-1])
            frame = screen.grab(window, 0, 0, settled[0], settled[1])
            if frame is not None:
                cv2.imwrite(shot + "-settled.png", frame[:, :, ::-1])
        polls = len(readings) / max(after[-1] - before[0], 1e-9)
        # The first paint of the window (the photo as opened under the activity display, as a rule):
        # the first reading that is no longer the unpainted black window.
        first_paint = next(after[i] for i, r in enumerate(readings) if r is not None and (r.sum(axis=2) > DIFFERENT_LEVELS).mean() > 0.5)
        return shown, first_paint, after[index], after[index] - before[index - 1], polls
    finally:
        stop(proc)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("app", nargs="?", default="build/app/Tarnishworks")
    parser.add_argument("runs", nargs="?", type=int, default=11, help="rounds (each: two starts, two OpenCV runs)")
    parser.add_argument("--cpus", help="cores for the program and OpenCV, as taskset writes them (default: all)")
    parser.add_argument("--shots", help="folder for the calibration pictures and one screenshot a start")
    args = parser.parse_args()

    if not os.environ.get("DISPLAY"):
        sys.exit("needs a display: run under xvfb-run")
    app = os.path.abspath(args.app)
    sample = os.path.join(os.path.dirname(app), "..", "generated", "sample-photo.png")
    if not os.path.exists(sample):
        sys.exit("no sample photograph at %s: build the program first" % sample)
    cpus = parse_cpus(args.cpus) if args.cpus else os.sched_getaffinity(0)
    pinning = Pinning(cpus)
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)

    work = tempfile.mkdtemp(prefix="tw-first-preview-photo-")
    try:
        photo = os.path.join(work, "photo.jpg")
        make_photo(sample, photo)
        screen = Screen()
        print("cores: program and OpenCV on %s, polling from %s; load before: %.2f %.2f %.2f"
              % (",".join(map(str, sorted(cpus))), ",".join(map(str, sorted(pinning.own))), *os.getloadavg()))
        rows, empty_rows, size = calibrate(screen, pinning, app, photo, args.shots)

        first, later, shown, grain, rates, paints = [], [], [], [], [], []
        cold, warm = [], []
        for r in range(args.runs):
            folder = Folder()
            try:
                for kind, store in (("first", first), ("later", later)):
                    shot = os.path.join(args.shots, "start-%02d-%s" % (r, kind)) if args.shots else None
                    s, fp, p, g, rate = timed_start(screen, pinning, app, photo, folder, rows, empty_rows, size, shot)
                    rates.append(rate)
                    paints.append(fp)
                    shown.append(s)
                    store.append(p)
                    grain.append(g)
                    c, w = run_peer(pinning, photo)
                    cold.append(c)
                    warm.append(w)
            finally:
                folder.remove()

        def ms(values):
            return statistics.median(values) * 1000.0

        def show(name, values, scale=1000.0):
            v = [x * scale for x in values]
            print("%-44s median %6.1f ms  min %6.1f  max %6.1f  (%d)" % (name, statistics.median(v), min(v), max(v), len(v)))

        show("start to window viewable", shown)
        show("start to first paint of the image view", paints)
        show("start to first preview painted, first start", first)
        show("start to first preview painted, later start", later)
        show("polling granularity", grain)
        print("%-44s median %6.0f a second" % ("polls", statistics.median(rates)))
        show("OpenCV imread + rotate, first call (cold)", cold, 1.0)
        show("OpenCV imread + rotate, second call (warm)", warm, 1.0)
        print("ratio later start / OpenCV warm: %.2f (goal: at most 1.5)" % (ms(later) / statistics.median(warm)))
        print("ratio later start / OpenCV cold: %.2f" % (ms(later) / statistics.median(cold)))
        print("ratio first start / OpenCV warm: %.2f" % (ms(first) / statistics.median(warm)))
        print("load after: %.2f %.2f %.2f" % os.getloadavg())
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
