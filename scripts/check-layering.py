#!/usr/bin/env python3
"""Prints the include and link graph between the project's libraries and fails on an upward edge.

The layers and what each may use come from the table in ARCHITECTURE.md ("may use" column, read
transitively). Include edges are taken from `#include "<folder>/..."` lines of every source in a
library folder and in its test folder (tests/<folder>/); link edges from the DEPS of the folder's
tw_library() call and of its tw_test_suite() call. An edge to a folder outside the allowed set is
upward (or sideways) and makes the script exit with status 1.

A folder may be split into rooms that are libraries of their own (`imagecore/pixels/` is
`tw_imagecore_pixels`); an include of "imagecore/pixels/..." is an edge to that room, and a
row for the folder itself names its rooms, so that "may use imagecore" allows all of them.
"""
import os
import re
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def layer_table():
    """folder -> set of folders it names directly in ARCHITECTURE.md."""
    direct, order = {}, []
    for line in read(os.path.join(ROOT, "ARCHITECTURE.md")).splitlines():
        m = re.match(r"\|\s*`(\w+(?:/\w+)?)/`\s*\|\s*`tw_\w+`.*\|\s*([^|]*)\|\s*$", line)
        if not m:
            continue
        folder, uses = m.group(1), m.group(2).strip()
        if folder == "resources":
            continue
        if uses.startswith("all of the above"):
            names = set(order)
        else:
            names = {u.strip() for u in uses.split(",")} - {"JUCE", ""}
        direct[folder] = names
        order.append(folder)
    return direct


def closure(direct):
    allowed = {}

    def visit(folder, seen):
        for dep in direct.get(folder, ()):
            if dep not in seen:
                seen.add(dep)
                visit(dep, seen)
        return seen

    for folder in direct:
        allowed[folder] = visit(folder, set())
    return allowed


def include_edges(folder, where, libraries):
    edges = {}
    base = os.path.join(ROOT, where)
    if not os.path.isdir(base):
        return edges
    for dirpath, dirs, files in os.walk(base):
        # A room of the folder is a library of its own and is checked as such.
        dirs[:] = [d for d in dirs if os.path.relpath(os.path.join(dirpath, d), ROOT) not in libraries]
        for name in files:
            if not name.endswith((".cpp", ".h", ".c")):
                continue
            path = os.path.join(dirpath, name)
            for m in re.finditer(r'^\s*#\s*include\s+"(\w+)/(?:(\w+)/)?', read(path), re.M):
                target = m.group(1)
                if m.group(2) and target + "/" + m.group(2) in libraries:
                    target += "/" + m.group(2)
                if target in libraries and target != folder:
                    edges.setdefault(target, []).append(os.path.relpath(path, ROOT))
    return edges


# Generated libraries that belong to a layer: the preset tables are rendered by the looks.
GENERATED = {"presetdata": "effects", "presetdata_stub": "effects"}


def cmake_files():
    for dirpath, dirs, files in os.walk(ROOT):
        dirs[:] = [d for d in dirs if not d.startswith((".", "build"))]
        if "CMakeLists.txt" in files:
            yield os.path.join(dirpath, "CMakeLists.txt")


def target_name(folder):
    return folder.replace("/", "_")


def folder_of(target, libraries):
    """The folder of a library named tw_<target>, or None."""
    for folder in libraries:
        if target_name(folder) == target:
            return folder
    return None


def link_edges(folder, libraries):
    edges = {}
    name = target_name(folder)
    # Links added to the library from anywhere (target_link_libraries(tw_<folder> ...)).
    for path in cmake_files():
        for m in re.finditer(r"target_link_libraries\(\s*tw_%s\s([^)]*)\)" % re.escape(name), read(path), re.S):
            for dep in re.findall(r"\btw_(\w+)", m.group(1)):
                dep = GENERATED.get(dep, dep)
                dep = folder_of(dep, libraries) or dep
                if dep in libraries and dep != folder:
                    edges.setdefault(dep, []).append(os.path.relpath(path, ROOT))
    sources = [(os.path.join(ROOT, folder, "CMakeLists.txt"), r"tw_library\(\s*%s\b([^)]*)\)"),
               (os.path.join(ROOT, "tests", "CMakeLists.txt"), r"tw_test_suite\(\s*%s\b([^)]*)\)")]
    for path, pattern in sources:
        if not os.path.exists(path):
            continue
        for m in re.finditer(pattern % re.escape(name), read(path), re.S):
            deps = re.search(r"DEPS(.*?)(SYSTEM_LIBS|$)", m.group(1), re.S)
            for dep in re.findall(r"\btw_(\w+)", deps.group(1) if deps else ""):
                dep = folder_of(dep, libraries) or dep
                if dep in libraries and dep != folder:
                    edges.setdefault(dep, []).append(os.path.relpath(path, ROOT))
    return edges


def main():
    direct = layer_table()
    if not direct:
        print("check-layering: no layer table found in ARCHITECTURE.md")
        return 1
    allowed = closure(direct)
    libraries = set(direct)
    bad = 0
    # Every edge is checked against the table, so the table itself must have no circle.
    for folder in direct:
        if folder in allowed[folder]:
            print(f"check-layering: {folder} reaches itself through the table's 'may use' column")
            bad += 1
    for folder in direct:
        print(f"{folder}  (may use: {', '.join(sorted(allowed[folder])) or 'JUCE only'})")
        for kind, edges in (("include", include_edges(folder, folder, libraries)),
                            ("test include", include_edges(folder, os.path.join("tests", folder), libraries)),
                            ("link", link_edges(folder, libraries))):
            for target in sorted(edges):
                ok = target in allowed[folder]
                mark = "   " if ok else "UP "
                print(f"  {mark}{kind:13} -> {target}" + ("" if ok else f"   e.g. {edges[target][0]}"))
                bad += 0 if ok else 1
    if bad:
        print(f"check-layering: {bad} upward edge(s)")
        return 1
    print("check-layering: no upward edge")
    return 0


if __name__ == "__main__":
    sys.exit(main())
