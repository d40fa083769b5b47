#!/usr/bin/env bash
# Compiles every one of our source files on its own, checking syntax only, without the
# precompiled header and outside any unity batch. A file that uses a name it does not include
# fails here, even where the full build hides it: a unity batch or the precompiled header brings
# the missing header in from elsewhere. The file-by-file build (TW_UNITY_BUILD=OFF) keeps working.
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

args=(-DCMAKE_BUILD_TYPE=Release -DTW_UNITY_BUILD=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
if [ -e "$HOST/resources/tw_make_texture_pack" ]; then
  args+=(-DTW_HOST_TOOLS="$HOST")
fi
cmake -S . -B "$DIR" "${args[@]}" > "$DIR.configure.log" 2>&1 || { cat "$DIR.configure.log"; exit 1; }
cmake --build "$DIR" -j "$JOBS" --target tw_resource_data_gen > "$DIR/generate.log" 2>&1 || { cat "$DIR/generate.log"; exit 1; }

python3 - "$PWD" "$DIR/compile_commands.json" "$JOBS" << 'EOF'
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys

root, commands_file, jobs = sys.argv[1], sys.argv[2], int(sys.argv[3])
build = os.path.dirname(os.path.abspath(commands_file))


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
        if w not in ("-c", "-Winvalid-pch", "-MD", "-MMD"):
            out.append(w)
        i += 1
    return out + ["-fsyntax-only"]


entries = {}
for entry in json.load(open(commands_file)):
    if ours(entry["file"]):
        # The same file may be compiled for several targets; once is enough.
        entries.setdefault(os.path.abspath(entry["file"]), entry)


def check(item):
    path, entry = item
    done = subprocess.run(syntax_only(entry["command"]), cwd=entry["directory"], capture_output=True, text=True)
    return path, done.returncode, done.stdout + done.stderr


failed = []
with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
    for path, code, text in pool.map(check, sorted(entries.items())):
        if code != 0:
            failed.append(os.path.relpath(path, root))
            print(text, end="", flush=True)
print(f"Compiled {len(entries)} sources one by one; {len(failed)} of them do not compile on their own")
for path in failed:
    print("  ", path)
sys.exit(1 if failed else 0)
EOF
