"""What one run of a deck gives, as Python values: the status, the listing
and the diagnostics as text, the records of the runs, and the DataFrames of
the results (the CSV file's rows), the dissolved-oxygen tables and the inputs."""
import enum
from collections import namedtuple
from functools import cached_property

import numpy as np
import pandas as pd

from . import _estmod

# The named statuses, each valued as the program's exit status for such a deck.
Status = enum.IntEnum("Status", _estmod.statuses(), module=__name__)
Status.__doc__ = "How a deck ended: each value is the program's exit status (the shell sees Subscript as 152)."
# The constituent of a run, by the sign of KRUN.
Constituent = enum.IntEnum("Constituent", _estmod.constituents(), module=__name__)
# The table printed after a run: a dissolved-oxygen table, or the combined table of the nitrogenous pair.
TableKind = enum.IntEnum("TableKind", _estmod.table_kinds(), module=__name__)

# The names the results file gives the tables, and the quantity and unit of
# each of a table's five columns (the combined table's deficit is the total).
TABLE_NAMES = {TableKind.DissolvedOxygen: "dissolved oxygen", TableKind.Combined: "combined"}
TABLE_COLUMNS = ("chlorides", "temperature", "deficit", "saturation", "dissolved_oxygen")
_COLUMN_QUANTITIES = {
    TableKind.DissolvedOxygen: ("chlorides", "temperature", "deficit", "saturation", "dissolved oxygen"),
    TableKind.Combined: ("chlorides", "temperature", "total deficit", "saturation", "dissolved oxygen"),
}
_COLUMN_UNITS = ("mg/L", "C", "mg/L", "mg/L", "mg/L")
RESULTS_COLUMNS = ("run", "table", "section", "quantity", "unit", "value")
# The inputs list's columns, in the library's order; the texts among them.
INPUTS_COLUMNS = ("field", "name", "meaning", "unit", "section", "slot", "run", "card", "first", "last",
                  "card_text", "text", "value", "changed")
_INPUTS_TEXTS = ("field", "name", "meaning", "unit", "card_text", "text")
_INPUTS_TYPES = {"section": np.int64, "slot": np.int64, "run": np.int64, "card": np.int64, "first": np.int64,
                 "last": np.int64, "value": np.float64, "changed": bool}

Network = namedtuple("Network", "title sections whole")
Network.__doc__ = "The system card's title and NSEC; whole is False for a deck that stopped inside the network."
Stop = namedtuple("Stop", "status message where cards_read runs_ended listing_explains")
Stop.__doc__ = "Where a deck that did not end normally stopped, as its diagnostic says."
Table = namedtuple("Table", "run kind sections columns")
Table.__doc__ = ("A dissolved-oxygen or combined table: the run whose table it is, its kind, the sections and "
                 "their five columns (mg/L; the temperature in C), one row a section.")
Run = namedtuple("Run", "run constituent nitrogenous quantity values loaded meaningless after_warning table")
Run.__doc__ = ("A run that ended: its number, constituent, whether it is of the nitrogenous pair, the name of its "
               "results, each section's value (mg/L; values[I - 1] is section I), the sections its load cards "
               "name, whether its solution is meaningless or came after a warning, and its table or None.")
LowestOxygen = namedtuple("LowestOxygen", "value section table run")
LowestOxygen.__doc__ = "The lowest dissolved oxygen (mg/L), its section, and the kind and run of its table."


def _text(b):
    # The deck's bytes come back as they were: a title of any bytes survives
    # text.encode("utf-8", "surrogateescape").
    return b.decode("utf-8", "surrogateescape")


class Result:
    """The result of one deck: status (a Status), listing and diagnostics
    (text; the listing's lines end in CR LF), network, runs, stop (None
    unless the deck stopped), and the DataFrames results, oxygen and inputs."""

    def __init__(self, raw):
        self._raw = raw
        self.status = Status(raw["status"])
        self.listing = _text(raw["listing"])
        self.diagnostics = _text(raw["diagnostics"])
        n = raw["network"]
        self.network = Network(_text(n["title"]), n["sections"], n["whole"])
        self.runs = [self._run(r) for r in raw["runs"]]
        s = raw["stop"]
        self.stop = None if s is None else Stop(Status(s["status"]), _text(s["message"]), _text(s["where"]),
                                                s["cards_read"], s["runs_ended"], s["listing_explains"])

    @staticmethod
    def _run(r):
        t = r["table"]
        table = None if t is None else Table(t["run"], TableKind(t["kind"]), t["sections"], t["columns"])
        return Run(r["run"], Constituent(r["constituent"]), r["nitrogenous"], r["quantity"], r["values"],
                   r["loaded"], r["meaningless"], r["after_warning"], table)

    @cached_property
    def results(self):
        """Every row the results file (--csv) holds for the deck, in its order
        and columns: run, table, section, quantity, unit, value (float32)."""
        columns = {c: [] for c in RESULTS_COLUMNS}

        def add(run, table, sections, quantities, units, values):
            columns["run"].append(np.full(len(values), run, dtype=np.int64))
            columns["table"].append(np.full(len(values), table, dtype=object))
            columns["section"].append(np.asarray(sections, dtype=np.int64))
            columns["quantity"].append(np.asarray(quantities, dtype=object))
            columns["unit"].append(np.asarray(units, dtype=object))
            columns["value"].append(np.asarray(values, dtype=np.float32))

        for r in self.runs:
            n = len(r.values)
            add(r.run, "results", np.arange(1, n + 1), [r.quantity] * n, ["mg/L"] * n, r.values)
            t = r.table
            if t is not None:
                rows = len(t.sections)
                add(t.run, TABLE_NAMES[t.kind], np.repeat(t.sections, 5), _COLUMN_QUANTITIES[t.kind] * rows,
                    _COLUMN_UNITS * rows, t.columns.reshape(-1))
        empty = {"run": np.int64, "table": object, "section": np.int64, "quantity": object, "unit": object,
                 "value": np.float32}
        return pd.DataFrame({c: (np.concatenate(v) if v else np.array([], dtype=empty[c]))
                             for c, v in columns.items()})

    @cached_property
    def oxygen(self):
        """One row per section of each dissolved-oxygen or combined table, in
        run order: run, table (a TableKind), section, chlorides, temperature,
        deficit (the total deficit in a combined table), saturation and
        dissolved_oxygen (mg/L, the temperature in C; float32)."""
        tables = [r.table for r in self.runs if r.table is not None]
        frame = {
            "run": np.concatenate([np.full(len(t.sections), t.run, dtype=np.int64) for t in tables])
            if tables else np.array([], dtype=np.int64),
            "table": pd.Series([t.kind for t in tables for _ in t.sections], dtype=object),
            "section": np.concatenate([t.sections.astype(np.int64) for t in tables])
            if tables else np.array([], dtype=np.int64),
        }
        block = (np.concatenate([t.columns for t in tables]) if tables
                 else np.zeros((0, 5), dtype=np.float32))
        for k, c in enumerate(TABLE_COLUMNS):
            frame[c] = block[:, k]
        return pd.DataFrame(frame)

    @cached_property
    def inputs(self):
        """Every field of the deck that a change can name, in deck order, as the
        run read it (the rows of the results file's table inputs, which the
        program writes with --set): field (the name a change gives, "KA"),
        name (with its numbers, "KA(3)"), meaning, unit, section (the entry,
        for BC and ICOL), slot, run (0 for a field of the network; 0 section
        or slot for a field without), card (its number in the deck, from 1),
        first and last (its columns), card_text (the whole card), text (the
        field's columns as the run took them), value (the value the run took,
        a change's where one applies) and changed. Empty when the deck ran
        with inputs=False."""
        raw = self._raw["inputs"] or {}
        frame = {}
        for c in INPUTS_COLUMNS:
            if c in _INPUTS_TEXTS:
                frame[c] = pd.Series([_text(b) for b in raw.get(c, [])], dtype=object)
            else:
                frame[c] = np.asarray(raw.get(c, []), dtype=_INPUTS_TYPES[c])
        return pd.DataFrame(frame)

    def lowest_oxygen(self):
        """The lowest dissolved oxygen of all the deck's tables as a
        LowestOxygen (value in mg/L, section, table kind, run), the first in
        deck order where several are as low; sections that hold no number are
        passed over. None when no table holds a number."""
        lowest = None
        for r in self.runs:
            t = r.table
            if t is None:
                continue
            for section, value in zip(t.sections, t.columns[:, 4]):
                if not np.isnan(value) and (lowest is None or value < lowest.value):
                    lowest = LowestOxygen(float(value), int(section), t.kind, t.run)
        return lowest

    def __eq__(self, other):
        """Two results are equal when every part is, bit for bit."""
        if not isinstance(other, Result):
            return NotImplemented
        return _same(self._raw, other._raw)

    __hash__ = None

    def __getstate__(self):
        return self._raw

    def __setstate__(self, raw):
        self.__init__(raw)

    def __repr__(self):
        return (f"<estmod.Result {self.status.name}: {self.network.title.strip()!r}, "
                f"{len(self.runs)} runs ended>")


def _same(a, b):
    # Arrays compare by their bytes, so a not-a-number equals itself and
    # -0.0 does not equal 0.0.
    if isinstance(a, np.ndarray) or isinstance(b, np.ndarray):
        return (isinstance(a, np.ndarray) and isinstance(b, np.ndarray) and a.dtype == b.dtype
                and a.shape == b.shape and a.tobytes() == b.tobytes())
    if isinstance(a, dict):
        return isinstance(b, dict) and a.keys() == b.keys() and all(_same(a[k], b[k]) for k in a)
    if isinstance(a, list):
        return isinstance(b, list) and len(a) == len(b) and all(_same(x, y) for x, y in zip(a, b))
    return type(a) is type(b) and a == b
