#!/usr/bin/python3
"""How the seven looks' full-size renders scale with the cores the process may use.

Runs `bench_grunge_looks` on the 12 MP photograph (its `photo_4000x3000/` cases, warm renders)
pinned by taskset to one core, to four and to eight, and prints each look's median render time on
each set with the speed-ups over one core, and whether every set rendered the same bytes (the
benchmark's `checksum` counter of the output). The program takes its helper count from the cores it
may run on, so the pinning alone sets how many threads the render uses.

    bench/thread_scaling.py build/bench/bench_grunge_looks [rounds] [--cpus 0 0-3 0-7]

Each round takes the looks one at a time and runs each look on every core set, back to back, in an
order that turns from look to look and from round to round: a look's runs on one core and on
several are seconds apart, not minutes, so that a change in the machine's load (a shared host's
slow or quick spell) falls on both sides of a ratio alike. The figure for a set is the median over
the rounds of each run's own median (of its five repetitions). Per-round speed-ups are printed
too: the spread between rounds is the measure of the machine's noise.
"""
import argparse
import json
import re
import statistics
import subprocess
import sys


def parse_cpus(text):
    count = 0
    for part in text.split(","):
        first, _, last = part.partition("-")
        count += int(last or first) - int(first) + 1
    return count


def run_once(bench, cpus, looks_filter):
    out = subprocess.run(
        ["taskset", "-c", cpus, bench, "--benchmark_filter=" + looks_filter, "--benchmark_format=json"],
        check=True, capture_output=True, text=True).stdout
    medians, sums = {}, {}
    for row in json.loads(out)["benchmarks"]:
        look = row["name"].split("/")[1]
        if row.get("run_type") == "aggregate":
            if row.get("aggregate_name") == "median":
                medians[look] = row["real_time"]
        else:
            sums.setdefault(look, set()).add(int(row["checksum"]))
    return medians, sums


def list_cases(bench, looks_filter):
    """The matching cases' names up to the look (photo_4000x3000/GrungeGritty), in the program's order."""
    out = subprocess.run([bench, "--benchmark_list_tests", "--benchmark_filter=" + looks_filter],
                         check=True, capture_output=True, text=True).stdout
    return list(dict.fromkeys("/".join(name.split("/")[:2]) for name in out.split() if name.count("/") >= 1))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("bench")
    parser.add_argument("rounds", nargs="?", type=int, default=3)
    parser.add_argument("--cpus", nargs="+", default=["0", "0-3", "0-7"])
    parser.add_argument("--filter", default="^photo_4000x3000/", help="benchmark filter (default: every look at 12 MP)")
    args = parser.parse_args()

    cases = list_cases(args.bench, args.filter)
    if not cases:
        print(f"no benchmark matches {args.filter}", file=sys.stderr)
        return 1
    times = {}   # (cpus, look) -> [median per round]
    sums = {}    # look -> checksums seen on any set
    sets = len(args.cpus)
    for r in range(args.rounds):
        for i, case in enumerate(cases):
            turn = (r + i) % sets
            line = []
            for cpus in args.cpus[turn:] + args.cpus[:turn]:
                medians, seen = run_once(args.bench, cpus, "^" + re.escape(case) + "/")
                for look, t in medians.items():
                    times.setdefault((cpus, look), []).append(t)
                    line.append(f"cpus {cpus} {t:.1f}")
                for look, s in seen.items():
                    sums.setdefault(look, set()).update(s)
            print(f"round {r + 1}, {case.split('/')[1]}: " + ", ".join(line), file=sys.stderr, flush=True)

    looks = list(dict.fromkeys(look for (_, look) in times))
    base = args.cpus[0]
    header = f"{'look':18}" + "".join(f"{'ms cpus ' + c:>16}" for c in args.cpus) + "".join(
        f"{'x on ' + str(parse_cpus(c)):>10}" for c in args.cpus[1:]) + "  per round" + "  same bytes"
    print(header)
    failed = False
    for look in looks:
        line = f"{look:18}"
        for c in args.cpus:
            line += f"{statistics.median(times[(c, look)]):16.1f}"
        rounds = []
        for c in args.cpus[1:]:
            line += f"{statistics.median(times[(base, look)]) / statistics.median(times[(c, look)]):10.2f}"
            rounds.append("/".join(f"{a / b:.2f}" for a, b in zip(times[(base, look)], times[(c, look)])))
        same = len(sums.get(look, ())) == 1
        failed |= not same
        line += "  " + " ".join(rounds) + "  " + ("yes" if same else f"NO ({len(sums.get(look, ()))} checksums)")
        print(line)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
