"""estmod.run against the program: the DataFrames hold the CSV file's rows
value for value, the listing is the program's, each way a deck ends has its
status, and bad arguments raise instead of running."""
import math

import numpy as np
import pandas as pd
import pytest

from conftest import needs_package

needs_package()
import estmod  # noqa: E402
from conftest import EXAMPLES, SOURCE


def frame_rows(frame):
    """The DataFrame's rows in the CSV file's columns, the value as float32."""
    return [(int(r.run), r.table, int(r.section), r.quantity, r.unit, np.float32(r.value))
            for r in frame.itertuples(index=False)]


def csv_rows(rows):
    assert rows[0] == ["run", "table", "section", "quantity", "unit", "value"]
    return [(int(a), b, int(c), d, e, np.float32(v)) for a, b, c, d, e, v in rows[1:]]


def same_values(a, b):
    # A float32 read back from the shortest text is the value itself; NaN equals NaN.
    assert len(a) == len(b)
    for x, y in zip(a, b):
        assert x[:5] == y[:5]
        assert x[5].tobytes() == y[5].tobytes() or (math.isnan(x[5]) and math.isnan(y[5])), (x, y)


@pytest.mark.parametrize("example", EXAMPLES)
def test_results_are_the_csv_file_of_the_program(example, program):
    deck = SOURCE / "examples" / f"{example}.dat"
    status, listing, rows = program(deck)
    r = estmod.run(deck.read_text(), f"{example}.dat")
    assert r.status == status == 0
    assert r.results["value"].dtype == np.float32
    assert list(r.results.columns) == rows[0]
    same_values(frame_rows(r.results), csv_rows(rows))
    assert r.listing.encode("utf-8", "surrogateescape") == listing
    assert listing == (SOURCE / "examples" / f"{example}.lst").read_bytes()


@pytest.mark.parametrize("example", EXAMPLES)
def test_oxygen_is_the_tables_rows_of_the_csv_file(example, program):
    status, _, rows = program(SOURCE / "examples" / f"{example}.dat")
    r = estmod.run((SOURCE / "examples" / f"{example}.dat").read_bytes())
    names = {estmod.TableKind.DissolvedOxygen: "dissolved oxygen", estmod.TableKind.Combined: "combined"}
    expected = {}
    for run, table, section, quantity, _, value in csv_rows(rows):
        if table != "results":
            expected.setdefault((run, table, section), {})[quantity] = value
    assert len(r.oxygen) == len(expected)
    for row in r.oxygen.itertuples(index=False):
        want = expected[(row.run, names[row.table], row.section)]
        deficit = want.get("deficit", want.get("total deficit"))
        got = (row.chlorides, row.temperature, row.deficit, row.saturation, row.dissolved_oxygen)
        assert [np.float32(v) for v in got] == [want["chlorides"], want["temperature"], deficit,
                                                 want["saturation"], want["dissolved oxygen"]]


def test_lowest_oxygen_is_the_lowest_of_every_table():
    r = estmod.run((SOURCE / "examples" / "nitrogen.dat").read_text(), "nitrogen.dat")
    low = r.lowest_oxygen()
    ox = r.oxygen
    assert low.value == float(ox["dissolved_oxygen"].min())
    first = ox[ox["dissolved_oxygen"] == ox["dissolved_oxygen"].min()].iloc[0]
    assert (low.section, low.table, low.run) == (first.section, first.table, first.run)
    # The program's summary line of that table rounds the same value: 5.08 mg/L in section 4.
    assert (round(low.value, 2), low.section, low.table, low.run) == (5.08, 4, estmod.TableKind.Combined, 5)
    chlorides_only = estmod.run((SOURCE / "tests/data/acceptance/chain16.dat").read_text())
    if chlorides_only.oxygen.empty:
        assert chlorides_only.lowest_oxygen() is None


STOPS = [("est3", estmod.Status.Normal), ("misslen", estmod.Status.Network), ("eofnet", estmod.Status.EndOfFile),
         ("conv", estmod.Status.Conversion), ("load101", estmod.Status.Subscript)]


@pytest.mark.parametrize("deck,status", STOPS)
def test_status_names_how_the_deck_ended(deck, status, program):
    path = SOURCE / "tests/data/acceptance" / f"{deck}.dat"
    code, listing, rows = program(path)
    r = estmod.run(path.read_bytes(), str(path))
    assert r.status is status and isinstance(r.status, int)
    assert int(r.status) & 0xFF == code
    assert (r.stop is None) == (status == estmod.Status.Normal)
    if r.stop is not None:
        assert r.stop.status is status and r.stop.message in r.diagnostics
        assert r.stop.runs_ended == len(r.runs)
    assert r.listing.encode("utf-8", "surrogateescape") == listing
    same_values(frame_rows(r.results), csv_rows(rows))


def test_statuses_are_the_exit_statuses():
    assert {s.name: int(s) for s in estmod.Status} == {
        "Normal": 0, "Files": 2, "Network": 3, "EndOfFile": 24, "Conversion": 64, "Internal": 70, "Subscript": 408}


def test_without_listing_or_warnings_the_rest_is_the_same():
    deck = (SOURCE / "tests/data/acceptance/loadneg.dat").read_text()
    full = estmod.run(deck)
    bare = estmod.run(deck, listing=False)
    assert bare.listing == "" and full.listing != ""
    pd.testing.assert_frame_equal(bare.results, full.results)
    assert bare.diagnostics == full.diagnostics and bare.status == full.status
    quiet = estmod.run(deck, quiet=True)
    assert "warning" in full.diagnostics.lower() and "warning" not in quiet.diagnostics.lower()


def test_a_deck_read_with_surrogateescape_runs_as_its_bytes():
    odd = b"\xe9\xff" + (SOURCE / "examples/tidal.dat").read_bytes()[2:]
    assert estmod.run(odd.decode("utf-8", "surrogateescape"), "odd.dat") == estmod.run(odd, "odd.dat")
    assert estmod.run(odd, "odd.dat", loads=np.array([7000.0], dtype=np.float32)) == estmod.run(
        odd, b"odd.dat", loads=[7000])


def test_a_title_of_any_bytes_comes_back_whole():
    deck = (SOURCE / "examples/tidal.dat").read_bytes()
    odd = b"\xe9\xff" + deck[2:]
    r = estmod.run(odd, "odd.dat")
    assert r.network.title.encode("utf-8", "surrogateescape")[:2] == b"\xe9\xff"
    assert r.listing.encode("utf-8", "surrogateescape").count(b"\xe9\xff") >= 1


BAD = [
    ((42,), {}, TypeError, "deck must be the deck's text"),
    ((None,), {}, TypeError, "deck must be the deck's text"),
    (("x", 7), {}, TypeError, "name must be a str"),
    (("x",), {"loads": 5}, TypeError, "loads must be a sequence"),
    (("x",), {"loads": "100."}, TypeError, "loads must be a sequence"),
    (("x",), {"loads": [1.0, "2"]}, TypeError, r"loads\[1\] must be a number"),
    (("x",), {"loads": [True]}, TypeError, r"loads\[0\] must be a number"),
    (("x",), {"loads": [float("nan")]}, ValueError, "finite"),
    (("x",), {"loads": [None, float("inf")]}, ValueError, r"loads\[1\]"),
    (("x",), {"loads": [1e39]}, ValueError, "single precision"),
    (("x",), {"listing": "yes"}, TypeError, "listing, quiet and inputs"),
    ((str(SOURCE / "examples/tidal.dat"),), {}, ValueError, "not a path"),
    (("x\ud800",), {}, ValueError, "deck holds '.ud800', which is not text"),
    (("x", "a\ud800.dat"), {}, ValueError, "name holds"),
    (("x",), {"loads": (x for x in [1.0])}, TypeError, "loads must be a sequence"),
    (("x",), {"loads": {0: 1.0}}, TypeError, "loads must be a sequence"),
    (("x",), {"loads": [10**400]}, ValueError, "finite"),
    (("x",), {"loads": [object()]}, TypeError, r"loads\[0\] must be a number \(lb/day\) or None, not object"),
]


@pytest.mark.parametrize("args,kwargs,error,message", BAD)
def test_bad_arguments_raise(args, kwargs, error, message):
    with pytest.raises(error, match=message):
        estmod.run(*args, **kwargs)


def test_an_empty_or_broken_deck_is_a_status_not_an_exception():
    assert estmod.run("").status == estmod.Status.EndOfFile
    r = estmod.run("\x00\n" * 3 + "garbage\n")
    assert r.status != estmod.Status.Normal and r.stop is not None
