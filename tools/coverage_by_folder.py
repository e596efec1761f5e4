#!/usr/bin/env python3
"""Lines and branches run, per folder of the game, from gcovr's JSON summary."""
import json
import sys


def percent(covered, total):
    return f"{100.0 * covered / total:5.1f}% {covered:>5}/{total:<5}" if total else "    -              "


def main(summary_path, folders):
    with open(summary_path) as f:
        summary = json.load(f)
    sums = {folder: [0, 0, 0, 0] for folder in folders}
    for entry in summary["files"]:
        folder = entry["filename"].split("/", 1)[0]
        if folder in sums:
            s = sums[folder]
            s[0] += entry["line_covered"]
            s[1] += entry["line_total"]
            s[2] += entry["branch_covered"]
            s[3] += entry["branch_total"]
    print(f"{'folder':<12} {'lines':<19} {'branches':<19}")
    every = [0, 0, 0, 0]
    for folder in folders:
        s = sums[folder]
        every = [a + b for a, b in zip(every, s)]
        print(f"{folder + '/':<12} {percent(s[0], s[1])} {percent(s[2], s[3])}")
    print(f"{'all':<12} {percent(every[0], every[1])} {percent(every[2], every[3])}")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
