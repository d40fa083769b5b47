#!/usr/bin/env bash
# Compiles every one of our source files on its own, checking syntax only, without the
# precompiled header and outside any unity batch. A file that uses a name it does not include
# fails here, even where the full build hides it: a unity batch or the precompiled header brings
# the missing header in from elsewhere. The file-by-file build (TW_UNITY_BUILD=OFF) keeps working.
#
# The compiler is clang, as in the sanitizer build: it reads the same headers (the same standard
# library, framework and libraries), so a missing include fails the same way, and it checks a
# file in about half of GCC's time, a precompiled header in a third (it loads only what a file
# uses of it). Warnings are left to the strict GCC build; only errors fail here.
#
# Reading the framework's headers is still most of the time of such a compile, so a file that has
# read nothing but whole headers by the time it includes JuceHeader.h (no declaration or macro of
# the source itself, or of the headers still open that lead to the framework) is compiled with a
# precompiled header of those whole headers, in their order, and the framework. It reads exactly
# what it would read alone, in the same order, and fails the same way; the standard library's
# headers, complete on their own, may come anywhere. Any other file is compiled plainly, and a
# file that fails with the precompiled header is compiled again without it before it is reported,
# so that what is printed is the compiler's own error.
#
# The commands come from a configure-only build folder without unity batches ($TW_INCLUDES_DIR,
# default build-includes). Its one generated header is copied from a plain build that was built
# first ($TW_HOST_TOOLS, default ./build), or generated when there is none. Runs $TW_JOBS
# compilers at a time (all cores by default).
set -euo pipefail
cd "$(dirname "$0")/.."
DIR="${TW_INCLUDES_DIR:-build-includes}"
HOST="${TW_HOST_TOOLS:-$PWD/build}"
JOBS="${TW_JOBS:-$(nproc)}"

args=(-DCMAKE_BUILD_TYPE=Release -DTW_UNITY_BUILD=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DTW_WERROR=OFF
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
# A folder configured with another compiler starts afresh (CMake keeps the first compiler it found).
if [ -f "$DIR/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++$' "$DIR/CMakeCache.txt"; then
  rm -rf "$DIR/CMakeCache.txt" "$DIR/CMakeFiles"
fi
if [ -e "$HOST/resources/tw_make_texture_pack" ]; then
  args+=(-DTW_HOST_TOOLS="$HOST")
fi
cmake -S . -B "$DIR" "${args[@]}" > "$DIR.configure.log" 2>&1 || { cat "$DIR.configure.log"; exit 1; }
cmake --build "$DIR" -j "$JOBS" --target tw_resource_data_gen > "$DIR/generate.log" 2>&1 || { cat "$DIR/generate.log"; exit 1; }

python3 - "$PWD" "$DIR/compile_commands.json" "$JOBS" << 'EOF'
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys
import time

root, commands_file, jobs = sys.argv[1], sys.argv[2], int(sys.argv[3])
build = os.path.dirname(os.path.abspath(commands_file))
pch_dir = os.path.join(build, "framework-pch")


def ours(path):
    """Sources of the repository; not the framework's, not generated ones."""
    path = os.path.abspath(path)
    return path.startswith(root + os.sep) and not path.startswith(build + os.sep)


def syntax_only(command):
    """The compile command without its output, its object and the precompiled header."""
    words, out, i = shlex.split(command), [], 0
    while i < len(words):
        w = words[i]
        if w in ("-o", "-MF", "-MT", "-MQ"):
            i += 2
            continue
        if w == "-include" and i + 1 < len(words) and words[i + 1].endswith("cmake_pch.hxx"):
            i += 2
            continue
        # clang's form: -Xclang -include-pch -Xclang <pch> -Xclang -include -Xclang <header>
        if w == "-Xclang" and i + 3 < len(words) and words[i + 1] in ("-include-pch", "-include") and "cmake_pch" in words[i + 3]:
            i += 4
            continue
        if w not in ("-c", "-Winvalid-pch", "-MD", "-MMD"):
            out.append(w)
        i += 1
    return out + ["-fsyntax-only"]


def flags_of(words, path):
    """The words of a syntax-only command without its source file."""
    return [w for w in words if w != path and os.path.abspath(w) != path]


def pch_key(flags):
    """What a precompiled header must share with a compile that uses it: every flag but the
    include folders (the framework's headers are found in the same folders by every target)."""
    key, i = [], 0
    while i < len(flags):
        w = flags[i]
        if w in ("-I", "-isystem", "-iquote"):
            i += 2
            continue
        if w.startswith(("-I", "-isystem", "-iquote")) or w == "-fsyntax-only":
            i += 1
            continue
        key.append(w)
        i += 1
    return "\0".join(key)


# Before JuceHeader.h only the C and C++ standard libraries may have been read: they are complete
# on their own and define nothing the framework's headers would read differently. The C library's
# headers in /usr/include itself are those of Debian's libc6-dev (png.h, tiff.h and others lie
# beside them); without its file list, none there counts as standard.
STANDARD = re.compile(r"^(/usr/include/c\+\+/|/usr/include/x86_64-linux-gnu/(bits|sys|gnu|asm|c\+\+)/|/usr/lib/gcc/|/usr/lib/llvm-\d+/lib/clang/|/usr/include/(sys|bits|asm-generic|linux)/|/usr/share/juce/modules/|<built-in>$|<command-line>$)")
LIBC = set()
for listing in ("/var/lib/dpkg/info/libc6-dev:amd64.list", "/var/lib/dpkg/info/libc6-dev.list"):
    if os.path.exists(listing):
        LIBC |= {line.strip() for line in open(listing) if re.match(r"^/usr/include/[^/]+\.h$", line.strip())}


def standard(path):
    return bool(STANDARD.match(path)) or path in LIBC


MARKER = re.compile(r'^# \d+ "(.*)"((?: \d)*)$')


def framework_prefix(words, cwd):
    """The headers a precompiled header must read before JuceHeader.h so that this file, compiled
    with it, reads exactly what it reads alone; None when there are none such.

    Before JuceHeader.h is entered, only whole files may have been read: each header (ours or a
    library's) that was entered and left again before it, and that gave the compiler something,
    is listed, outermost first (it reads its own nested headers in its own order). The files still
    open when JuceHeader.h is entered (the source itself and the headers that lead to it) must
    have given nothing yet but includes: a declaration or macro of theirs would come after the
    precompiled header's text instead of before it. The standard library's text counts for nothing,
    as it is complete on its own and the framework reads it the same either way."""
    command = [w for w in words if w != "-fsyntax-only"] + ["-E", "-dD"]
    with subprocess.Popen(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, errors="replace") as p:
        stack, listed, answer, current = [], [], None, ""
        for line in p.stdout:
            m = MARKER.match(line)
            if m:
                path, flags = m.group(1), m.group(2).split()
                current = path
                if not stack:
                    stack.append({"path": path, "plain": False, "gave": False, "mark": 0})
                elif "1" in flags:
                    if path.endswith("/juce_header/JuceHeader.h"):
                        if not any(f["gave"] for f in stack) and not stack[-1]["plain"]:
                            answer = listed
                        break
                    plain = stack[-1]["plain"] or standard(path)
                    stack.append({"path": path, "plain": plain, "gave": False, "mark": len(listed)})
                elif "2" in flags:
                    done = stack.pop()
                    if not done["plain"] and (done["gave"] or len(listed) > done["mark"]):
                        # Whole before the framework: it is read again whole, with what it nests.
                        del listed[done["mark"]:]
                        listed.append(done["path"])
                continue
            if line.strip() and not standard(current) and not stack[-1]["plain"]:
                stack[-1]["gave"] = True
        p.kill()
        return answer


entries = {}
for entry in json.load(open(commands_file)):
    if ours(entry["file"]):
        # The same file may be compiled for several targets; once is enough.
        entries.setdefault(os.path.abspath(entry["file"]), entry)

work = []
for path, entry in sorted(entries.items()):
    words = syntax_only(entry["command"])
    work.append({"path": path, "words": words, "cwd": entry["directory"], "key": pch_key(flags_of(words, path))})

pool = concurrent.futures.ThreadPoolExecutor(max_workers=jobs)
started = time.time()
for item, prefix in zip(work, pool.map(lambda w: framework_prefix(w["words"], w["cwd"]), work)):
    item["prefix"] = prefix

# One precompiled header for each set of flags and headers before the framework that enough files
# share to repay its making.
groups = {}
for item in work:
    if item["prefix"] is not None:
        groups.setdefault((item["key"], tuple(item["prefix"])), []).append(item)
os.makedirs(pch_dir, exist_ok=True)


def make_pch(index_and_items):
    index, items = index_and_items
    header = os.path.join(pch_dir, f"framework-{index}.h")
    with open(header, "w") as f:
        for path in items[0]["prefix"]:
            f.write(f'#include "{path}"\n')
        f.write("#include <JuceHeader.h>\n")
    command = flags_of(items[0]["words"], items[0]["path"])
    command = [w for w in command if w != "-fsyntax-only"] + ["-x", "c++-header", header, "-o", header + ".pch"]
    done = subprocess.run(command, cwd=items[0]["cwd"], capture_output=True, text=True)
    return header if done.returncode == 0 else None


worth = [(i, items) for i, items in enumerate(groups.values()) if len(items) >= 3]
for (i, items), header in zip(worth, pool.map(make_pch, worth)):
    for item in items:
        item["pch"] = header
print(f"Looked at {len(work)} sources in {time.time() - started:.0f} s: {sum(1 for w in work if w.get('pch'))} read the framework "
      f"after whole headers only ({len(worth)} precompiled headers)", flush=True)


def check(item):
    words, cwd = item["words"], item["cwd"]
    if item.get("pch"):
        with_pch = words[:1] + ["-include-pch", item["pch"] + ".pch"] + words[1:]
        done = subprocess.run(with_pch, cwd=cwd, capture_output=True, text=True)
        if done.returncode == 0:
            return item["path"], 0, "", False
    done = subprocess.run(words, cwd=cwd, capture_output=True, text=True)
    # A file that compiles plainly but not with its precompiled header could not use it.
    return item["path"], done.returncode, done.stdout + done.stderr, bool(item.get("pch")) and done.returncode == 0


failed, unused = [], 0
for path, code, text, pch_unused in pool.map(check, work):
    unused += pch_unused
    if code != 0:
        failed.append(os.path.relpath(path, root))
        print(text, end="", flush=True)
pool.shutdown()
if unused:
    print(f"{unused} files could not use their precompiled header and read the framework's headers themselves")
print(f"Compiled {len(entries)} sources one by one in {time.time() - started:.0f} s; {len(failed)} of them do not compile on their own")
for path in failed:
    print("  ", path)
sys.exit(1 if failed else 0)
EOF
