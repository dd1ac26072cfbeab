#!/usr/bin/env python3
"""Changes by --set held against the same changes made by hand.

    set_check.py ESTMOD SOURCE_DIR

For every bundled example and every acceptance and regression deck: the deck
map (--explain) gives each field's card, columns, text and name; one field of
every kind found on a card (a real field: its value times 1.25, written to fit
its columns; IPRNT: switched) is changed by --set, and the same fields are
punched by this script into a copy of the deck. Both runs must give the same
listing, exit status and error stream (the deck's name aside). Each deck's
--write-deck copy must run as the hand-edited copy and, for a deck that ends
normally (so that every changed field is read), be that copy byte for byte
but for other digits of the same value.
"""

import glob
import os
import re
import struct
import subprocess
import sys
import tempfile

FIELD = re.compile(r"^    columns (\d+)-(\d+) +'([^']*)'  (\S+)(?: \(([^)]*)\))?  (.*)$")
CARD = re.compile(r"^card (\d+)$")
NAME = re.compile(r"^(SCALE\(\d\)|[A-Z]+)(?:\((\d+)(?:,(\d+))?\))?: ")
SLOT_SECTION = re.compile(r"(?:slot|length) (\d+) of section (\d+)")
# Fields read as switches or counts change what is read after them; IPRNT
# only what is listed. SCALE(k) is a name of its own.
INTEGER_KINDS = {"IPRNT"}


def fields(map_text):
    card = 0
    for line in map_text.splitlines():
        m = CARD.match(line)
        if m:
            card = int(m.group(1))
            continue
        m = FIELD.match(line)
        if not m or "(" in m.group(4):
            continue
        first, last, text, value, notes, rest = (int(m.group(1)), int(m.group(2)), m.group(3), m.group(4),
                                                 m.group(5) or "", m.group(6))
        n = NAME.match(rest)
        # A field a comma ended holds fewer columns than its descriptor.
        if not n or value == "text" or "not used" in rest or "comma" in notes:
            continue
        yield card, first, last, text, value, n.group(1), n.group(2), rest


def punched(value, width, integer):
    """The text of a new value that fits the columns, with a point for a real."""
    if integer:
        return str(value).rjust(width)
    for digits in range(6, -1, -1):
        s = "%.*f" % (digits, value)
        if "." not in s:
            s += "."
        # The shortest text of the value, as the program punches it.
        s = s.rstrip("0") if float(s.rstrip("0") + "0") == float(s) else s
        if s.startswith("0."):
            s = s[1:]
        if s.startswith("-0."):
            s = "-" + s[2:]
        if len(s) <= width:
            return s.rjust(width)
    return None


def choose(map_text):
    """One field of every kind, not the first two sections of a list that may be uniform;
    a blank field, or one past its card's end, as well as a punched one."""
    taken = {}
    for card, first, last, text, value, name, index, rest in fields(map_text):
        base = name
        if base in taken or base in ("NSEC", "JCON", "NREV", "KRUN", "IEND", "NBC", "ICOL", "LSEC", "IARAY", "NLA"):
            continue
        if base in ("T", "KA", "KD") and (index is None or int(index) < 3):
            continue
        integer = base in INTEGER_KINDS
        if integer:
            new = 1 if int(value) == 0 else 0
        else:
            v = float(value)
            new = v * 1.25 if v != 0 else 1.5
        text_new = punched(new, last - first + 1, integer)
        if text_new is None:
            continue
        if float(text_new) == float(value):
            continue
        sel = ""
        m = SLOT_SECTION.search(rest)
        if m and base in ("AREA", "E", "Q", "LA"):
            sel = "(%s,%s)" % (m.group(2), m.group(1))
        elif index is not None:
            sel = "(%s)" % index
        change = "%s%s@card %d=%s" % (base, sel, card, text_new.strip())
        taken[base] = (card, first, last, text_new, change)
    return list(taken.values())


def float32(text):
    return struct.unpack("f", struct.pack("f", float(text)))[0]


def same_deck(written, edited, picks):
    """Why the written deck is not the hand-edited one, or None: byte for byte
    but in the changed columns, which may hold other digits of the same float."""
    a, b = written.split(b"\n"), edited.split(b"\n")
    if len(a) != len(b):
        return "has %d lines, not %d" % (len(a), len(b))
    for card, first, last, _, _ in picks:
        x, y = a[card - 1][first - 1 : last], b[card - 1][first - 1 : last]
        if len(x) != last - first + 1 or float32(x) != float32(y):
            return "holds %r in card %d, columns %d-%d, not %r" % (x, card, first, last, y)
        a[card - 1] = a[card - 1][: first - 1] + y + a[card - 1][last:]
    return None if a == b else "differs outside the changed columns"


def rename(result):
    """The written deck's run as if its file had the deck's name."""
    return result[0], result[1].replace(b"written.dat", b"deck.dat")


def run(binary, args, cwd):
    p = subprocess.run([binary] + args, cwd=cwd, capture_output=True, timeout=60)
    return p.returncode, p.stderr


def main():
    binary, source = sys.argv[1], sys.argv[2]
    decks = sorted(glob.glob(os.path.join(source, "examples", "*.dat")))
    decks += sorted(glob.glob(os.path.join(source, "tests", "data", "acceptance", "*.dat")))
    decks += sorted(glob.glob(os.path.join(source, "tests", "data", "regression", "*.dat")))
    failures, changed, checked, kinds = [], 0, 0, set()
    with tempfile.TemporaryDirectory() as work:
        for deck in decks:
            with open(deck, "rb") as f:
                original = f.read()
            status, _ = run(binary, ["--explain", "map", deck, "plain.lst"], work)
            with open(os.path.join(work, "map"), encoding="utf-8", errors="replace") as f:
                picks = choose(f.read())
            if not picks:
                continue
            lines = original.split(b"\n")
            for card, first, last, text_new, _ in picks:
                line = lines[card - 1]
                end = b"\r" if line.endswith(b"\r") else b""
                body = line[: len(line) - len(end)]
                body = body.ljust(last) if len(body) < last else body
                lines[card - 1] = body[: first - 1] + text_new.encode() + body[last:] + end
            edited = os.path.join(work, "deck.dat")
            with open(edited, "wb") as f:
                f.write(b"\n".join(lines))
            sets = []
            for _, _, _, _, change in picks:
                sets += ["--set", change]
            hand = run(binary, [edited, "hand.lst"], work)
            local = os.path.join(work, "deck.dat")
            with open(local, "wb") as f:
                f.write(original)
            by_set = run(binary, sets + ["--write-deck", "written.dat", local, "set.lst"], work)
            with open(edited, "wb") as f:
                f.write(b"\n".join(lines))
            name = os.path.relpath(deck, source)
            checked += 1
            changed += len(picks)
            kinds.update(c.split("(")[0].split("@")[0] for *_, c in picks)
            if hand[0] != by_set[0] or hand[1] != by_set[1]:
                failures.append("%s %s: status %d vs %d\n  hand: %r\n  set: %r" % (name, [p[4] for p in picks], hand[0], by_set[0], hand[1][:400], by_set[1][:400]))
                continue
            if os.path.exists(os.path.join(work, "hand.lst")):
                with open(os.path.join(work, "hand.lst"), "rb") as a, open(os.path.join(work, "set.lst"), "rb") as b:
                    if a.read() != b.read():
                        failures.append("%s %s: the listings differ" % (name, [p[4] for p in picks]))
                        continue
            with open(os.path.join(work, "written.dat"), "rb") as w:
                # A deck that stops reads no field after the stop, and no change punches one.
                problem = same_deck(w.read(), b"\n".join(lines), picks) if hand[0] == 0 else None
            if problem:
                failures.append("%s: the written deck %s" % (name, problem))
            elif rename(run(binary, [os.path.join(work, "written.dat"), "written.lst"], work)) != hand:
                failures.append("%s: the written deck does not run as the hand-edited one" % name)
            else:
                with open(os.path.join(work, "hand.lst"), "rb") as a, open(os.path.join(work, "written.lst"), "rb") as b:
                    if a.read() != b.read():
                        failures.append("%s: the written deck's listing differs" % name)
            for leftover in ("hand.lst", "set.lst", "written.dat", "written.lst", "map", "plain.lst"):
                if os.path.exists(os.path.join(work, leftover)):
                    os.remove(os.path.join(work, leftover))
    print("%d decks, %d changed fields, kinds: %s" % (checked, changed, " ".join(sorted(kinds))))
    for f in failures:
        print("FAIL", f)
    if checked < 100 or len(kinds) < 15:
        print("FAIL too few decks or kinds checked")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
