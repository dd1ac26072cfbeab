#!/usr/bin/env python3
"""Changes the program refuses, and the cases around them it takes.

    set_refusals.py ESTMOD SOURCE_DIR

Each refusal: exit status 2, a diagnostic that names the change and says
why, and no file created (neither the listing nor any other output). Then
the cases taken: a change of every section of a list given once, a change
file, a value its columns cannot hold (warned, the nearest value written).
"""

import csv
import os
import subprocess
import sys
import tempfile

TIDAL = "examples/tidal.dat"  # 6 sections, 3 runs; KA given once in run 1

# change, words the diagnostic must hold
REFUSED = [
    ("FOO=1", "no field a change can name is called 'FOO'"),
    ("T(9)=3", "section 9 is beyond NSEC, 6 in this deck"),
    ("Q(7,1)=3", "section 7 is beyond NSEC"),
    ("KA(1)@7=1", "the deck has 4 run cards (the last one ends it), not 7"),
    ("NBC=1.5", "NBC is a whole number, and '1.5' is not"),
    ("NBC=*2", "give its value, not a factor"),
    ("T(2)=inf", "not a finite number"),
    ("T(2)=nan", "not a finite number"),
    ("H(3)=abc", "is not a number"),
    ("KA(3)@1=0.5", "the deck gives KA once for every section"),
    ("KA(1)@1=0.5", "write KA(*) to change them all"),
    ("THKA(2)=1.1", "without sections"),
    ("H@2=3", "a field of the network, read once"),
    ("H(3,1)=3", "H has no interface slots"),
    ("H(5-3)=3", "are not N, N-M"),
    ("H(1)", "no '=' before the value"),
    ("BC(9)=3", "it names no field the deck reads"),
    ("WLOAD@card 2=5", "it names no field the deck reads"),
]


def run(binary, args, cwd):
    p = subprocess.run([binary] + args, cwd=cwd, capture_output=True, timeout=60)
    return p.returncode, p.stderr.decode(errors="replace")


def main():
    binary, source = sys.argv[1], sys.argv[2]
    deck = os.path.join(source, TIDAL)
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for change, words in REFUSED:
            status, err = run(binary, ["--set", change, "--csv", "out.csv", "--explain", "out.map",
                                       "--write-deck", "out.dat", deck, "out.lst"], work)
            left = sorted(os.listdir(work))
            for name in left:
                os.remove(os.path.join(work, name))
            if status != 2 or change not in err or words not in err or left:
                failures.append("%s: status %d, files %s, diagnostic %r" % (change, status, left, err))
        # A change file whose row cannot be read: refused at its line.
        with open(os.path.join(work, "bad.csv"), "w") as f:
            f.write("value,field,sections\n1.5,NBC,\n")
        status, err = run(binary, ["--set-file", "bad.csv", deck, "out.lst"], work)
        if status != 2 or "line 2" not in err or "whole number" not in err:
            failures.append("change file row: status %d, %r" % (status, err))
        # A change file read, then refused against the deck.
        with open(os.path.join(work, "bad.csv"), "w") as f:
            f.write("value,field,sections\n27.5,T,3-8\n")
        status, err = run(binary, ["--set-file", "bad.csv", deck, "out.lst"], work)
        if status != 2 or "T(3-8)=27.5" not in err or "section 8 is beyond NSEC" not in err:
            failures.append("change file: status %d, %r" % (status, err))
        if os.path.exists(os.path.join(work, "out.lst")):
            failures.append("change file: a listing was written")

        # Every section of a list given once: only the first value is changed.
        status, err = run(binary, ["--set", "KA(*)@1=*2", "--explain", "m", deck, "a.lst"], work)
        with open(os.path.join(work, "m")) as f:
            changed = [l for l in f if "changed: the run takes" in l]
        if status != 0 or len(changed) != 1 or "KA(1)" not in changed[0]:
            failures.append("KA(*)@1: status %d, changed %r" % (status, changed))

        # The same changes from a file, header in another order, as by --set.
        with open(os.path.join(work, "set.csv"), "w", newline="") as f:
            w = csv.writer(f)
            w.writerow(["run", "factor", "sections", "field"])
            w.writerow(["*", "0.8", "*", "KA"])
            w.writerow(["", "1.1", "2-4", "H"])
        by_file = run(binary, ["--set-file", "set.csv", deck, "f.lst"], work)
        by_set = run(binary, ["--set", "KA(*)@*=*0.8", "--set", "H(2-4)=*1.1", deck, "s.lst"], work)
        with open(os.path.join(work, "f.lst"), "rb") as a, open(os.path.join(work, "s.lst"), "rb") as b:
            same = a.read() == b.read()
        with open(os.path.join(deck), "rb") as a, open(os.path.join(work, "f.lst"), "rb") as b:
            differs_from_deck = a.read() != b.read()
        if by_file != by_set or not same or not differs_from_deck:
            failures.append("change file against --set: %r %r same=%s" % (by_file, by_set, same))

        # The CSV file of a changed run lists its inputs, read by Python's csv; one of a plain run does not.
        run(binary, ["--set", "H(2-4)=*1.1", "--csv", "c.csv", deck, "c.lst"], work)
        run(binary, ["--csv", "p.csv", deck, "p.lst"], work)
        with open(os.path.join(work, "c.csv"), newline="") as f:
            rows = [r for r in csv.DictReader(f) if r["table"] == "inputs"]
        with open(os.path.join(work, "p.csv"), newline="") as f:
            plain = [r for r in csv.DictReader(f) if r["table"] == "inputs"]
        depth = {int(r["section"]): float(r["value"]) for r in rows if r["quantity"].startswith("H(")}
        names = [r["quantity"] for r in rows]
        if plain or sorted(depth) != [1, 2, 3, 4, 5, 6] or abs(depth[2] - 11.0) > 1e-5 or abs(depth[1] - 8.0) > 1e-5 \
                or "IARAY(1,1)" not in names or names.index("NSEC") != 0:
            failures.append("inputs table: %r, plain %d rows" % (depth, len(plain)))

        # Every run card the inputs list numbers, the one that ends the deck
        # too, is one a change can name: its own value gives the deck's listing.
        network = os.path.join(source, "examples/network.dat")
        run(binary, ["--set", "Q(*,1)=*1", "--csv", "n.csv", network, "n.lst"], work)
        with open(os.path.join(work, "n.csv"), newline="") as f:
            ends = [r for r in csv.DictReader(f) if r["table"] == "inputs" and r["quantity"] == "KRUN"]
        status, err = run(binary, ["--set", "KRUN@%s=%s" % (ends[-1]["run"], ends[-1]["value"]), network, "e.lst"], work)
        with open(os.path.join(work, "e.lst"), "rb") as a, open(os.path.join(source, "examples/network.lst"), "rb") as b:
            same = a.read() == b.read()
        if status != 0 or not same:
            failures.append("the ending run card by its number: status %d, same listing %s, %r" % (status, same, err))

        # A value the columns cannot hold: warned, and the nearest value written.
        status, err = run(binary, ["--set", "THKA@1=1.023456", "--write-deck", "w.dat", deck, "w.lst"], work)
        with open(os.path.join(work, "w.dat")) as f:
            written = f.read()
        if status != 0 or "cannot hold it" not in err or "1.023" not in written or "1.0234" in written:
            failures.append("misfit: status %d, %r" % (status, err))
        status, err = run(binary, ["--quiet", "--set", "THKA@1=1.023456", "--write-deck", "w.dat", deck, "w.lst"], work)
        if status != 0 or err:
            failures.append("misfit with --quiet: status %d, %r" % (status, err))
        # The written deck is refused as the deck itself, and onto another output.
        status, err = run(binary, ["--set", "H(2)=11", "--write-deck", deck, deck, "x.lst"], work)
        if status != 2:
            failures.append("written deck onto the deck: status %d %r" % (status, err))
        status, err = run(binary, ["--set", "H(2)=11", "--write-deck", "x.lst", deck, "x.lst"], work)
        if status != 2:
            failures.append("written deck onto the listing: status %d %r" % (status, err))
    for f in failures:
        print("FAIL", f)
    print("%d refusals checked" % len(REFUSED))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
