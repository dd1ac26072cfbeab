#!/usr/bin/env python3
"""The allocation proved the way a user proves it: the loads of the report
pasted into the deck, the deck run through the program, the dissolved oxygen
of its tables read from its CSV file.

    paste_check.py ESTMOD SOURCE_DIR

For every case: the allocation's own report and CSV rows, then
- the report's rewritten cards pasted over the deck's: no section of any
  table below the target, compared in single precision as the program
  compares (an allowed load is one whose run meets the target), the lowest
  DO within 0.005 mg/L of it at the binding section, and the very value the
  report's CSV row gives (the proving run is the pasted deck);
- each card's capacity alone, as the report's table shows it, pasted over
  that card only: the same; a capacity of "none": with that card at zero the
  target still fails;
- a target out of reach: with every discharger at zero it fails.
"""

import csv
import math
import os
import re
import struct
import subprocess
import sys
import tempfile

TOLERANCE = 0.005

# deck, standard, margin, what the equal-percent removal must come to
CASES = [
    ("tests/data/allocation/two.dat", 6.0, 0.2, "removal"),
    ("tests/data/allocation/two.dat", 5.9, 0.0, "headroom"),
    ("examples/nitrogen.dat", 5.0, 0.0, "headroom"),
    ("examples/nitrogen.dat", 5.0, 0.4, "removal"),
    ("examples/nitrogen.dat", 6.5, 0.0, "not reachable"),
    ("examples/branched.dat", 6.6, 0.0, "removal"),
    ("examples/tidal.dat", 6.6, 0.05, "removal"),
    ("tests/data/allocation/samesection.dat", 5.2, 0.0, "removal"),
    ("tests/data/allocation/twenty.dat", 3.5, 0.0, "headroom"),
    ("tests/data/allocation/twenty.dat", 4.0, 0.0, "removal"),
    # Decks whose linear response puts loads a rounding of single precision
    # above what the target allows, so that their runs fall a hair short.
    ("examples/nitrogen.dat", 4.8, 0.0, "headroom"),
    ("tests/data/allocation/nine.dat", 4.6, 0.0, "headroom"),
    ("tests/data/allocation/nine.dat", 4.7, 0.0, "headroom"),
]


class Failure(Exception):
    pass


def run(binary, work, deck_lines, options, tag):
    deck = os.path.join(work, tag + ".dat")
    with open(deck, "w", newline="") as f:
        f.writelines(deck_lines)
    out_csv = os.path.join(work, tag + ".csv")
    p = subprocess.run([binary, "--quiet", "--csv", out_csv] + options + [deck, os.path.join(work, tag + ".lst")],
                       capture_output=True, text=True)
    if p.returncode != 0:
        raise Failure(f"{tag}: status {p.returncode}: {p.stderr}")
    with open(out_csv, newline="") as f:
        rows = list(csv.DictReader(f))
    return rows


def oxygen(rows):
    """(run, section) -> DO of every table of a results file."""
    return {(int(r["run"]), r["table"], int(r["section"])): float(r["value"]) for r in rows
            if r["quantity"] == "dissolved oxygen"}


def report_parts(text):
    cards = dict(re.findall(r"^card (\d+):\n(.*)$", text, re.M))
    table = {}
    head = text.find("   card   run  section")
    if head >= 0:
        for line in text[head:].splitlines()[1:]:
            if not line.strip():
                break
            f = line.split()
            table[int(f[0])] = {"current": f[3], "allowed": f[4], "capacity": f[5]}
    return {int(k): v for k, v in cards.items()}, table


def with_field(line, text):
    """The card with columns 1-10 holding text."""
    body = line.rstrip("\r\n")
    end = line[len(body):]
    return text.rjust(10)[:10] + body[10:] + end


def single(x):
    """x rounded to single precision, as the program holds its numbers."""
    return struct.unpack("f", struct.pack("f", x))[0]


def check_meets(do, target, what):
    low = min(do.values())
    at = min(do, key=do.get)
    if abs(low - target) > TOLERANCE:
        raise Failure(f"{what}: lowest DO {low} at {at} is not within {TOLERANCE} of the target {target}")
    below = {k: v for k, v in do.items() if single(v) < target}
    if below:
        raise Failure(f"{what}: sections below the target {target}: {below}")
    return low


def check_case(binary, root, work, deck, standard, margin, expected):
    with open(os.path.join(root, deck), newline="") as f:
        lines = f.readlines()
    target = single(single(standard) + single(margin))
    tag = os.path.basename(deck)[:-4] + f"-{standard}-{margin}"
    report = os.path.join(work, tag + ".alloc")
    rows = run(binary, work, lines, ["--standard", str(standard), "--margin", str(margin), "--allocate", report],
               tag)
    text = open(report).read()
    alloc = [r for r in rows if r["table"] == "allocation"]
    if not alloc:
        raise Failure(f"{tag}: no allocation rows:\n{text}")
    summary = {r["quantity"]: r for r in alloc if r["run"] == "0" or r["quantity"].startswith("lowest")}
    removal = float(summary["removal"]["value"])
    cards, table = report_parts(text)
    per_card = [r for r in alloc if r["quantity"] in ("current load", "allowed load", "capacity alone")]
    if len(per_card) != 3 * len(table):
        raise Failure(f"{tag}: {len(per_card)} card rows for {len(table)} cards")

    if expected == "not reachable":
        if not math.isnan(removal) or "not reachable" not in text:
            raise Failure(f"{tag}: expected a target out of reach:\n{text}")
        zero = list(lines)
        for n in table:
            zero[n - 1] = with_field(zero[n - 1], "0.")
        low = min(oxygen(run(binary, work, zero, [], tag + "-zero")).values())
        if not low < target:
            raise Failure(f"{tag}: with no discharger load the lowest DO {low} meets the target {target}")
        return f"{tag}: not reachable, {low:.4f} mg/L with no discharger load"

    if expected == "removal" and not removal > 0:
        raise Failure(f"{tag}: expected a removal, got {removal}:\n{text}")
    if expected == "headroom" and removal != 0:
        raise Failure(f"{tag}: expected loads that meet the target, got a removal of {removal}")
    pasted = list(lines)
    for n, card in cards.items():
        pasted[n - 1] = card + "\n"
    do = oxygen(run(binary, work, pasted, [], tag + "-pasted"))
    low = check_meets(do, target, tag + " allowed loads")
    reported = summary["lowest dissolved oxygen after allocation"]
    if float(reported["value"]) != low or min(do, key=do.get)[2] != int(reported["section"]):
        raise Failure(f"{tag}: the report's lowest DO {reported['value']} in section {reported['section']}"
                      f" is not the pasted deck's {low} at {min(do, key=do.get)}")

    alone = 0
    for n, t in table.items():
        capacity = t["capacity"]
        one = list(lines)
        if capacity == "unlimited":
            continue
        if capacity == "none":
            one[n - 1] = with_field(one[n - 1], "0.")
            low_zero = min(oxygen(run(binary, work, one, [], tag + f"-zero{n}")).values())
            if not low_zero < target:
                raise Failure(f"{tag}: card {n} has no capacity, yet at zero the lowest DO is {low_zero}")
            continue
        one[n - 1] = with_field(one[n - 1], capacity)
        check_meets(oxygen(run(binary, work, one, [], tag + f"-alone{n}")), target, f"{tag} card {n} alone")
        alone += 1
    return f"{tag}: removal {removal:.4f} %, lowest DO {low} pasted, {alone} capacities alone proved"


def main():
    binary, root = sys.argv[1], sys.argv[2]
    failed = 0
    with tempfile.TemporaryDirectory() as work:
        for deck, standard, margin, expected in CASES:
            try:
                print(check_case(binary, root, work, deck, standard, margin, expected))
            except Failure as e:
                print("FAIL", e)
                failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
