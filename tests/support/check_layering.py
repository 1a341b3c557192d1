#!/usr/bin/env python3
"""Fails when a folder of plugin/ includes a folder above it.

The order is the libraries' link order (plugin/CMakeLists.txt): a folder may
include itself and the folders before it; folders on the same rung
include none of each other.
"""
import pathlib
import re
import sys

RUNGS = [
    ["foundation"], ["model"], ["host"], ["layout"],
    ["ui", "fonts"],
    ["cloud", "preview"],
    ["export"],
    ["website"],
    ["panel"],
    ["timeline"], ["interactions"], ["links"],
    ["entry"],
]
LEVEL = {folder: i for i, rung in enumerate(RUNGS) for folder in rung}
INCLUDE = re.compile(r'#include "plugin/([a-z_]+)/')

root = pathlib.Path(sys.argv[1]) / "plugin"
faults = []
for path in sorted(root.rglob("*")):
    if path.suffix not in (".h", ".cpp", ".inc"):
        continue
    folder = path.relative_to(root).parts[0]
    if folder not in LEVEL:
        faults.append(f"{path}: plugin/{folder} is not in the layering")
        continue
    for number, line in enumerate(path.read_text().splitlines(), 1):
        match = INCLUDE.search(line)
        if not match or match.group(1) == folder:
            continue
        used = match.group(1)
        if LEVEL.get(used, len(RUNGS)) >= LEVEL[folder]:
            faults.append(f"{path}:{number}: plugin/{folder} includes plugin/{used}")
for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
