"""Changes given to estmod.run, in the --set notation or as estmod.Change:
the run equals the program's run with --set (status, listing byte for byte,
the CSV file's rows value for value, its inputs table row for row), and a
change that is not one, or that the deck cannot take, raises ValueError with
the program's own message."""
import subprocess

import numpy as np
import pytest

from conftest import needs_package

needs_package()
import estmod  # noqa: E402
from conftest import EXAMPLES, SOURCE
from test_run import csv_rows, frame_rows, same_values

Change = estmod.Change

# (example, the program's --set arguments, the same changes as Change values)
CHANGED = [
    ("tidal", ["KA(*)=*0.8"], [Change("KA", sections="*", factor=0.8)]),
    ("tidal", ["SCALE(3)=*2", "T(2-5)=28.25"],
     [Change("scale(3)", factor=2), Change("T", sections=(2, 5), value=28.25)]),
    ("branched", ["T(2-4)=27.5"], [Change("T", sections=(2, 4), value=27.5)]),
    ("branched", ["BC(1)@2=3.5"], [Change("BC", sections=1, run=2, value=3.5)]),
    ("network", ["E(2,1)=*1.5"], [Change("E", sections=2, slot=1, factor=1.5)]),
    ("network", ["NSEC=2"], [Change("NSEC", value=2)]),  # a deck that then stops reading its network
    ("nitrogen", ["WLOAD@card 54=7179"], [Change("WLOAD", card=54, value=7179)]),
    ("nitrogen", ["Q(1,*)=*1.1", "KD@*=*0.9"], [Change("Q", sections=1, slot="*", factor=1.1),
                                               Change("KD", run="*", factor=np.float64(0.9))]),
]


def split_tables(rows):
    """The CSV file's rows (header first) as the rows of the results and
    tables, and the rows of the inputs table."""
    body = csv_rows([rows[0]] + [r for r in rows[1:] if r[1] != "inputs"])
    inputs = [r for r in rows[1:] if r[1] == "inputs"]
    return body, inputs


def inputs_rows(frame):
    """The inputs DataFrame as the CSV file writes its inputs table: run and
    section blank for 0, the name as the quantity, the value in single precision."""
    return [["" if r.run == 0 else str(r.run), "inputs", "" if r.section == 0 else str(r.section), r.name, r.unit,
             np.float32(r.value)] for r in frame.itertuples(index=False)]


def same_inputs(frame, rows):
    got = inputs_rows(frame)
    assert len(got) == len(rows) > 0
    for g, (run, table, section, quantity, unit, value) in zip(got, rows):
        assert g[:5] == [run, table, section, quantity, unit]
        assert g[5].tobytes() == np.float32(value).tobytes(), (g, value)


@pytest.mark.parametrize("example,sets,changes", CHANGED, ids=[f"{e}:{';'.join(s)}" for e, s, _ in CHANGED])
def test_a_changed_run_is_the_programs_run_with_set(example, sets, changes, program):
    deck = SOURCE / "examples" / f"{example}.dat"
    status, listing, rows = program(deck, *[a for s in sets for a in ("--set", s)])
    by_notation = estmod.run(deck.read_text(), f"{example}.dat", changes=sets, quiet=True)
    by_value = estmod.run(deck.read_text(), f"{example}.dat", changes=changes, quiet=True)
    assert [str(c).upper() for c in changes] == [s.upper() for s in sets]
    assert by_value == by_notation
    assert int(by_notation.status) == status
    assert by_notation.listing.encode("utf-8", "surrogateescape") == listing
    body, inputs = split_tables(rows)
    same_values(frame_rows(by_notation.results), body)
    same_inputs(by_notation.inputs, inputs)
    # The change shows in the run: its results, or where it stops, are not the deck's own.
    own = estmod.run(deck.read_text(), f"{example}.dat", quiet=True)
    assert by_notation.listing != own.listing
    changed = by_notation.inputs[by_notation.inputs["changed"]]
    assert set(changed["field"]) == {c.field.upper() for c in changes}


@pytest.mark.parametrize("example", EXAMPLES)
def test_the_inputs_are_the_programs_inputs_table(example, program):
    # The program writes its inputs table with a change; NSEC changed to its
    # own value leaves the list the deck's as punched.
    deck = SOURCE / "examples" / f"{example}.dat"
    plain = estmod.run(deck.read_text(), f"{example}.dat")
    keep = f"NSEC={plain.network.sections}"
    status, _, rows = program(deck, "--set", keep)
    assert status == 0
    _, inputs = split_tables(rows)
    same_inputs(plain.inputs, inputs)
    with_keep = estmod.run(deck.read_text(), f"{example}.dat", changes=keep)
    assert with_keep.inputs.drop(columns="changed").equals(plain.inputs.drop(columns="changed"))
    assert with_keep.inputs["changed"].sum() == 1 and not plain.inputs["changed"].any()
    # Each row's text is its card's columns, as the deck holds them.
    for r in plain.inputs.itertuples(index=False):
        assert r.card_text[r.first - 1:r.last].strip() == r.text.strip(), r
    assert estmod.run(deck.read_text(), inputs=False).inputs.empty


def program_refusal(binary, deck, change):
    """The program's exit status and diagnostic for --set change on the deck."""
    done = subprocess.run([binary, "--set", change, str(deck), "/dev/null"], capture_output=True, text=True,
                          check=False)
    return done.returncode, done.stderr


# (the change, what the message says): each refused by the program before anything runs
REFUSED = [
    ("FOO=1", "no field a change can name is called 'FOO'"),
    ("KA(*)=x", "the value 'x' is not a number"),
    ("KA(*)=inf", "not a finite number"),
    ("NSEC=2.5", "NSEC is a whole number"),
    ("T(2-4)@1=27.5", "T is a field of the network"),
    ("KA(9)=1", "section 9 is beyond NSEC, 6 in this deck"),
    ("KD@7=1", "the deck has 4 run cards (the last one ends it), not 7"),
    ("WLOAD@card 3=5", "it names no field the deck reads"),
    ("KA(2)@1=0.5", "write KA(*) to change them all"),
]


@pytest.mark.parametrize("change,says", REFUSED)
def test_a_change_the_program_refuses_raises_its_message(change, says, binary):
    deck = SOURCE / "examples" / "tidal.dat"
    status, stderr = program_refusal(binary, deck, change)
    with pytest.raises(ValueError) as raised:
        estmod.run(deck.read_text(), "tidal.dat", changes=[change])
    message = str(raised.value)
    assert says in message
    assert status == 2 and message.startswith(f"the change '{change}': ")
    assert message in stderr


@pytest.mark.parametrize("change,says", [
    (Change("KA", sections=9, value=1), "the change 'KA(9)=1': section 9 is beyond NSEC"),
    (Change("KA", sections=(3, 2), value=1), "the sections '3-2' are not N, N-M"),
    (Change("E", sections=1, slot=7, value=1), "the slot '7' is not 1 to 6"),
    (Change("NSEC", factor=2), "NSEC is a whole number: give its value, not a factor"),
    (Change("KD", value=float("nan")), "not a finite number"),
])
def test_a_change_value_the_library_refuses_raises_its_message(change, says):
    with pytest.raises(ValueError, match=says.replace("(", r"\(").replace(")", r"\)")):
        estmod.run((SOURCE / "examples" / "tidal.dat").read_text(), changes=change)


@pytest.mark.parametrize("make,error,says", [
    (lambda: Change("KA"), ValueError, "needs one of value and factor, not neither"),
    (lambda: Change("KA", value=1, factor=2), ValueError, "not both"),
    (lambda: Change("WLOAD", run=2, card=33, value=1), ValueError, "a run or a card, not both"),
    (lambda: Change(3, value=1), TypeError, "field must be a field's name"),
    (lambda: Change("KA=1", value=1), ValueError, "pass the change as a str"),
    (lambda: Change("KA", sections=1.5, value=1), TypeError, "sections must be a whole number"),
    (lambda: Change("KA", sections=(1, 2, 3), value=1), ValueError, "a pair"),
    (lambda: Change("KA", value="1"), TypeError, "value must be a number"),
    (lambda: Change("KA", factor=True), TypeError, "factor must be a number"),
    (lambda: estmod.run("x", changes=3), TypeError, "changes must be a Change"),
    (lambda: estmod.run("x", changes=[("KA", 1)]), TypeError, r"changes\[0\] must be a Change"),
    (lambda: estmod.run("x", changes=["KA=1\ud800"]), ValueError, r"changes\[0\] holds"),
])
def test_a_change_python_cannot_write_raises(make, error, says):
    with pytest.raises(error, match=says):
        make()


def test_changes_go_with_loads_and_run_on_threads():
    deck = (SOURCE / "examples" / "nitrogen.dat").read_text()
    # A load given both ways is the same run.
    assert estmod.run(deck, changes="WLOAD@card 39=15000", inputs=False) == estmod.run(deck, loads=[15000.0],
                                                                                         inputs=False)
    sweep = [{"changes": [Change("KA", factor=f)]} for f in (0.7, 0.8, 0.9, 1.1)]
    pooled = estmod.run_many(deck, sweep, "nitrogen.dat", threads=4)
    assert pooled == [estmod.run(deck, "nitrogen.dat", listing=False, quiet=True, inputs=False, **s) for s in sweep]
    assert len({r.lowest_oxygen().value for r in pooled}) == len(sweep)
