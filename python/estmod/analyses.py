"""The analyses of a deck from Python: the waste-load allocation of its BOD
runs' loads against a dissolved-oxygen target (allocate), and the fit of a
field survey to a result's runs (fit_survey), as plain values and DataFrames
whose figures are those of the program's allocation and survey rows."""
import enum
import math
from dataclasses import dataclass

import numpy as np
import pandas as pd

from . import _estmod
from .result import LowestOxygen, Result, Status, Table, TableKind, _text

# How far a load may go while the target holds.
AllocationBound = enum.IntEnum("AllocationBound", _estmod.allocation_bounds, module=__name__)
# What a survey observes.
SurveyQuantity = enum.IntEnum("SurveyQuantity", _estmod.survey_quantities, module=__name__)
# The quantities as the survey's file and the results file name them.
SURVEY_NAMES = {SurveyQuantity.Chlorides: "chlorides", SurveyQuantity.BOD: "BOD",
                SurveyQuantity.NitrogenousBOD: "nitrogenous BOD", SurveyQuantity.Deficit: "deficit",
                SurveyQuantity.DissolvedOxygen: "dissolved oxygen"}


def _bytes(text, what):
    if isinstance(text, bytes):
        return text
    if not isinstance(text, str):
        raise TypeError(f"{what} must be text (str or bytes), not {type(text).__name__}")
    return text.encode("utf-8", "surrogateescape")


def _level(value, what):
    """A level in mg/L as the program's --standard and --margin take it."""
    if isinstance(value, bool) or not isinstance(value, (int, float, np.floating, np.integer)):
        raise TypeError(f"{what} must be a number (mg/L), not {type(value).__name__}")
    v = float(value)
    if not math.isfinite(v) or v < 0 or abs(v) > np.finfo(np.float32).max:
        raise ValueError(f"{what} needs a finite number of 0 or more (mg/L), not {value!r}")
    return v


def _lowest(raw):
    return None if raw is None else LowestOxygen(float(raw[0]), raw[1], TableKind(raw[2]), raw[3])


def _table(t):
    return Table(t["run"], TableKind(t["kind"]), t["sections"], t["columns"])


@dataclass
class Allocation:
    """The allocation of a deck's loads against target = standard + margin.

    status and diagnostics are the deck's own run's (or those of a run made
    for the allocation that failed); impossible says why no allocation was
    made, empty when it was. common, factor, removal (%) and loading_capacity
    (lb/day) are the equal-percent removal of every load; binding where the
    target limits it; lowest_after the lowest dissolved oxygen of the proving
    run; before and after the tables of the deck as punched and of that run.
    dischargers has a row a load card of a BOD run, by its card number."""
    status: Status
    diagnostics: str
    impossible: str
    target: float
    runs: int
    common: AllocationBound
    factor: float
    removal: float
    loading_capacity: float
    binding: list
    lowest_after: object
    before: list
    after: list
    dischargers: pd.DataFrame


def allocate(deck, name="deck.dat", standard=None, margin=0.0):
    """The waste-load allocation of the deck (its text, as estmod.run takes
    it) against standard + margin (mg/L), the figures of the program's
    --allocate: an Allocation whose dischargers DataFrame holds card, run,
    section, current_load, allowed_load (NaN when the target is not
    reachable, inf when it holds whatever the loads), alone (an
    AllocationBound), capacity_alone (lb/day), and the lowest dissolved
    oxygen at that capacity alone (lowest_alone, its section and run; NaN and
    0 where there is none)."""
    if standard is None:
        raise TypeError("allocate needs standard, the dissolved-oxygen standard in mg/L")
    raw = _estmod.allocate(_bytes(deck, "deck"), _bytes(name, "name"), _level(standard, "standard"),
                           _level(margin, "margin"))
    d = raw["dischargers"]
    lowest = [_lowest(x) for x in d["lowest_alone"]]
    dischargers = pd.DataFrame({
        "card": d["card"].astype(np.int64), "run": d["run"].astype(np.int64),
        "section": d["section"].astype(np.int64), "current_load": d["current_load"],
        "allowed_load": d["allowed_load"],
        "alone": pd.Series([AllocationBound(b) for b in d["alone"]], dtype=object),
        "capacity_alone": d["capacity_alone"],
        "lowest_alone": np.array([np.nan if x is None else x.value for x in lowest], dtype=np.float32),
        "lowest_alone_section": np.array([0 if x is None else x.section for x in lowest], dtype=np.int64),
        "lowest_alone_run": np.array([0 if x is None else x.run for x in lowest], dtype=np.int64),
    })
    return Allocation(Status(raw["status"]), _text(raw["diagnostics"]), raw["impossible"], raw["target"],
                      raw["runs"], AllocationBound(raw["common"]), raw["factor"], raw["removal"],
                      raw["loading_capacity"], [_lowest(b) for b in raw["binding"]], _lowest(raw["lowest_after"]),
                      [_table(t) for t in raw["before"]], [_table(t) for t in raw["after"]], dischargers)


@dataclass
class SurveyFit:
    """A survey held against a result's runs. sections has a row per
    quantity and section observed: quantity (its name as the survey's file
    gives it), run (the run it is held against, 0 for none), section, count,
    mean, lowest, highest (the observations, mg/L), model (the run's value
    there) and residual (model minus observed mean, NaN where no run holds
    the quantity). fit has a row per quantity: quantity, run, rows,
    observations, held, mean_error, mean_absolute_error,
    root_mean_square_error and relative_error (%). diagnostics holds the
    warnings the program's --observed gives."""
    sections: pd.DataFrame
    fit: pd.DataFrame
    diagnostics: str


_FIT_COLUMNS = ("run", "rows", "observations", "held", "mean_error", "mean_absolute_error",
                "root_mean_square_error", "relative_error")
_SECTION_COLUMNS = ("section", "count", "mean", "lowest", "highest", "model", "residual")


def _survey_text(survey):
    """A survey as the text of --observed's file: that text itself (str or
    bytes, never a path), or a DataFrame with the columns section, quantity
    and value."""
    if isinstance(survey, pd.DataFrame):
        missing = {"section", "quantity", "value"} - set(survey.columns)
        if missing:
            raise ValueError(f"a survey DataFrame needs the columns section, quantity and value; "
                             f"it has no {', '.join(sorted(missing))}")
        return survey[["section", "quantity", "value"]].to_csv(index=False).encode("utf-8")
    return _bytes(survey, "survey")


def fit_survey(result, survey, name="observations"):
    """The fit of the survey (the text of a CSV file with the columns section,
    quantity and value, as --observed reads it, or such a DataFrame) to the
    runs of result (an estmod.Result): a SurveyFit. A survey that cannot be
    held raises ValueError with the program's reason."""
    if not isinstance(result, Result):
        raise TypeError(f"result must be an estmod.Result, not {type(result).__name__}")
    raw = _estmod.fit_survey(result._raw["runs"], result.network.sections, _survey_text(survey),
                             _bytes(name, "name"))
    quantities = raw["quantities"]
    fit = pd.DataFrame({"quantity": [SURVEY_NAMES[SurveyQuantity(q["quantity"])] for q in quantities],
                        **{c: [q[c] for q in quantities] for c in _FIT_COLUMNS}})
    parts = [pd.DataFrame({"quantity": SURVEY_NAMES[SurveyQuantity(q["quantity"])], "run": q["run"],
                           **{c: q[c] for c in _SECTION_COLUMNS}}) for q in quantities]
    sections = (pd.concat(parts, ignore_index=True) if parts
                else pd.DataFrame(columns=("quantity", "run") + _SECTION_COLUMNS))
    return SurveyFit(sections, fit, _text(raw["diagnostics"]))
