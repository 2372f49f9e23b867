#!/usr/bin/env python3
"""Checks every include of the tree against the rule of the part that holds the file.

An include, in quotes or angle brackets, is resolved as the compiler would find it in the
project (beside the file, then under each part's include root); one that names no file of the
project (a system or library header) is not the project's concern. A project header it resolves
to must belong to a part the including file may use:

  include/quorvane   the interface: only itself
  core/LAYER         the interface, its own layer and the layers below it
  hosts              the interface and the hosts' own code
  tests/support      the interface and the support itself
  DLL tests          the interface and the test support (host, replay, dialog, viewer)
  other tests        anything but the hosts' code (they test the core)
  fuzz, bench        the interface, the test support and a short list of the core's headers;
                     the fuzzers the hosts' code too, whose chunk reading they fuzz

Usage: include_rules.py ROOT   (exits 1 and names each include that breaks its rule)
"""
import os
import re
import sys

LAYERS = ["plugin", "handle", "kinds", "decode", "simd", "iff", "base", "platform"]
ROOTS = ["include", "core", "hosts", "tests", "."]
SOURCES = (".h", ".hpp", ".cpp", ".c", ".rc")
SKIPPED = {"build", ".git"}
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')

# The core's headers the fuzzers and the benchmark may use besides the interface: the stand-in's
# books of global memory, and the kernels' variant tables that the benchmark times one by one.
FUZZ_CORE = {"core/platform/Win32.h", "core/platform/StandIn.h"}
BENCH_CORE = {"core/platform/Win32.h", "core/platform/StandIn.h",
              "core/kinds/planes/KernelVariants.h"}
# The viewer's command identifiers, which its test sends as a user's keys and menus would.
VIEWER_IDS = {"hosts/iffview/ViewerIds.h"}
DLL_TESTS = ("tests/host/", "tests/replay/", "tests/dialog/", "tests/viewer/", "bench/dll/")


def part_of(path):
    """The part a file belongs to: a name, and for the core its layer's depth."""
    if path.startswith("include/quorvane/"):
        return "interface"
    if path.startswith("core/"):
        layer = path.split("/")[1]
        return "core/" + layer if layer in LAYERS else "core"
    for prefix in ("hosts/", "tests/support/", "fuzz/", "bench/dll/", "bench/"):
        if path.startswith(prefix):
            return prefix.rstrip("/")
    if path.startswith(DLL_TESTS):
        return "dll-tests"
    if path.startswith("tests/"):
        return "tests"
    return "other"


def allowed(source, target):
    """Whether a file of `source`'s part may include the project file `target`."""
    mine, theirs = part_of(source), part_of(target)
    if theirs == "interface" or os.path.dirname(source) == os.path.dirname(target):
        return True
    if mine == "interface":
        return False
    if mine.startswith("core/"):
        if not theirs.startswith("core/"):
            return False
        return LAYERS.index(theirs[5:]) >= LAYERS.index(mine[5:])
    if mine == "hosts":
        return theirs == "hosts"
    if mine == "tests/support":
        return theirs == "tests/support"
    if mine in ("dll-tests", "bench/dll"):
        return (theirs in ("tests/support", "dll-tests") or target in VIEWER_IDS
                or target.startswith("fuzz/") and not target.startswith("fuzz/Fuzz"))
    if mine == "tests":
        return theirs != "hosts" or source.startswith("tests/tools/")
    if mine == "fuzz":
        return theirs in ("fuzz", "tests/support", "hosts") or target in FUZZ_CORE
    if mine == "bench":
        return theirs in ("bench", "tests/support") or target in BENCH_CORE
    return True


def resolve(root, source, name):
    """The project file an include names, relative to the root, or None."""
    here = os.path.dirname(source)
    for base in [here] + ROOTS:
        candidate = os.path.normpath(os.path.join(base, name))
        if not candidate.startswith("..") and os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def sources(root):
    for folder, folders, files in os.walk(root):
        folders[:] = sorted(f for f in folders if f not in SKIPPED)
        for name in sorted(files):
            if name.endswith(SOURCES):
                yield os.path.relpath(os.path.join(folder, name), root)


def main():
    root = os.path.abspath(sys.argv[1])
    broken = 0
    for source in sources(root):
        with open(os.path.join(root, source), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                target = match and resolve(root, source, match.group(1))
                if target and not allowed(source, target):
                    print(f"{source}:{number} ({part_of(source)}) may not include {target}")
                    broken += 1
    if broken:
        return 1
    print("every include keeps its part's rule")
    return 0


if __name__ == "__main__":
    sys.exit(main())
