"""The allocation, the survey fit and the Monte Carlo analysis from Python
give the figures of the program's rows in its results file (read with csv)
on the examples, and refuse bad arguments with the library's words."""
import math

import numpy as np
import pytest

from conftest import EXAMPLES, SOURCE, needs_package

needs_package()
import estmod  # noqa: E402


def deck(example):
    return (SOURCE / "examples" / f"{example}.dat").read_text()


def table_rows(rows, table):
    """The rows of one table of the results file: (run, section, quantity) -> value as float32."""
    return {(int(r[0]), int(r[2]), r[3]): np.float32(float(r[5])) for r in rows[1:] if r[1] == table}


def same(a, b):
    return (math.isnan(a) and math.isnan(b)) or a == b


# Every example at a standard most meet, one with a margin, and one that no
# removal reaches (its loads all NaN).
@pytest.mark.parametrize("example,standard,margin",
                         [(e, "5", "0") for e in EXAMPLES] + [("tidal", "5", "0.5"), ("nitrogen", "7.5", "0")])
def test_the_allocation_gives_the_programs_rows(program, tmp_path, example, standard, margin):
    status, _, rows = program(SOURCE / "examples" / f"{example}.dat", "--standard", standard, "--margin", margin,
                              "--allocate", str(tmp_path / "a.txt"))
    assert status == 0
    want = table_rows(rows, "allocation")
    a = estmod.allocate(deck(example), f"{example}.dat", float(standard), float(margin))
    assert a.status == estmod.Status.Normal
    got = {}
    for d in a.dischargers.itertuples():
        got[(d.run, d.section, "current load")] = d.current_load
        got[(d.run, d.section, "allowed load")] = d.allowed_load
        got[(d.run, d.section, "capacity alone")] = d.capacity_alone
    if len(a.dischargers):
        got[(0, 0, "removal")] = np.float32(a.removal)
        got[(0, 0, "loading capacity")] = np.float32(a.loading_capacity)
        # Out of reach, the program names no place for the proving run's lowest oxygen.
        low = a.lowest_after
        reached = a.common != estmod.AllocationBound.NotReachable
        key = (low.run, low.section) if reached else (0, 0)
        got[key + ("lowest dissolved oxygen after allocation",)] = np.float32(low.value if reached else np.nan)
    else:
        assert a.impossible and math.isnan(a.removal)
    assert got.keys() == want.keys()
    assert all(same(got[k], want[k]) for k in want), {k: (got[k], want[k]) for k in want if not same(got[k], want[k])}
    # Dischargers by card number: the card's own load field is the current load.
    inputs = estmod.run(deck(example)).inputs
    loads = inputs[inputs["field"] == "WLOAD"].set_index("card")["value"]
    for d in a.dischargers.itertuples():
        assert np.float32(loads[d.card]) == d.current_load


def test_an_allocation_out_of_reach_says_why():
    a = estmod.allocate(deck("nitrogen"), "nitrogen.dat", 7.5)
    assert a.common == estmod.AllocationBound.NotReachable and math.isnan(a.removal)
    assert a.dischargers["allowed_load"].isna().all()
    # Each card alone at zero load: its run's lowest dissolved oxygen, still below the target.
    assert (a.dischargers["lowest_alone"] < 7.5).all()
    assert a.target == np.float32(7.5)


def test_the_survey_fit_gives_the_programs_rows(program):
    survey = SOURCE / "examples" / "tidal-survey.csv"
    status, _, rows = program(SOURCE / "examples" / "tidal.dat", "--observed", str(survey))
    assert status == 0
    fit = estmod.fit_survey(estmod.run(deck("tidal")), survey.read_text(), "tidal-survey.csv")
    got = {}
    for s in fit.sections.itertuples():
        q = s.quantity
        got[("observed", s.run, s.section, q)] = s.mean
        got[("observed", s.run, s.section, q + " lowest")] = s.lowest
        got[("observed", s.run, s.section, q + " highest")] = s.highest
        got[("observed", s.run, s.section, q + " observations")] = s.count
        got[("residuals", s.run, s.section, q + " observed mean")] = s.mean
        got[("residuals", s.run, s.section, q + " model")] = s.model
        got[("residuals", s.run, s.section, q + " residual")] = s.residual
    for f in fit.fit.itertuples():
        for column, words in (("mean_error", " mean error"), ("mean_absolute_error", " mean absolute error"),
                              ("root_mean_square_error", " root mean square error"),
                              ("relative_error", " relative error"), ("observations", " sections")):
            got[("fit", f.run, "", f.quantity + words)] = getattr(f, column)
    want = {(r[1], int(r[0]), r[2] if r[1] == "fit" else int(r[2]), r[3]): np.float32(float(r[5]))
            for r in rows[1:] if r[1] in ("observed", "residuals", "fit")}
    # The fit's sections row is the number of sections observed, not of observations.
    for f in fit.fit.itertuples():
        got[("fit", f.run, "", f.quantity + " sections")] = len(fit.sections[fit.sections["quantity"] == f.quantity])
    assert got.keys() == want.keys()
    assert all(same(np.float32(got[k]), want[k]) for k in want)
    # The same survey as a DataFrame.
    import pandas as pd
    frame = pd.read_csv(survey)
    again = estmod.fit_survey(estmod.run(deck("tidal")), frame)
    assert again.fit.equals(fit.fit) and again.sections.equals(fit.sections)


UNCERTAIN = "field,sections,run,distribution,cv\nKA,*,,lognormal,10\nWLOAD,,card 33,normal,20\n"


@pytest.mark.parametrize("options", [("--samples", "60"), ("--samples", "45", "--sampling", "lhs", "--seed", "9",
                                                           "--standard", "5", "--margin", "0.25")])
def test_monte_carlo_gives_the_programs_rows(program, tmp_path, options):
    (tmp_path / "u.csv").write_text(UNCERTAIN)
    status, _, rows = program(SOURCE / "examples" / "tidal.dat", "--uncertainty", str(tmp_path / "u.csv"),
                              "--threads", "2", *options)
    assert status == 0
    want = [(int(r[0]), int(r[2]), r[3], r[4], np.float32(float(r[5]))) for r in rows[1:] if r[1] == "monte carlo"]
    o = dict(zip(options[::2], options[1::2]))
    m = estmod.monte_carlo(deck("tidal"), UNCERTAIN, samples=int(o["--samples"]), seed=int(o.get("--seed", 1)),
                           sampling=o.get("--sampling", "random"),
                           standard=float(o["--standard"]) if "--standard" in o else None,
                           margin=float(o.get("--margin", 0)), threads=3)
    got = [(r.run, r.section, r.quantity, r.unit, np.float32(r.value)) for r in m.rows.itertuples()]
    assert len(got) == len(want) and all(g[:4] == w[:4] and same(g[4], w[4]) for g, w in zip(got, want))
    assert m.samples == m.ran == int(o["--samples"]) and m.values.shape == (m.samples, len(m.outputs))
    # The spread is real: every sample moved the lowest dissolved oxygen.
    assert len(np.unique(m.values[:, -1])) == m.samples


@pytest.mark.parametrize("call,error,words", [
    (lambda: estmod.allocate(deck("tidal"), standard=-1), ValueError, "finite number of 0 or more"),
    (lambda: estmod.allocate(deck("tidal"), standard=float("nan")), ValueError, "finite number"),
    (lambda: estmod.allocate(deck("tidal")), TypeError, "needs standard"),
    (lambda: estmod.allocate(3, standard=5), TypeError, "deck must be text"),
    (lambda: estmod.fit_survey("not a result", "section,quantity,value\n"), TypeError, "estmod.Result"),
    (lambda: estmod.fit_survey(estmod.run(deck("tidal")), "section,quantity,value\n1,salt,3\n"), ValueError,
     "salt"),
    (lambda: estmod.monte_carlo(deck("tidal"), "field,sections,distribution,cv\nKA,12,normal,10\n", samples=5),
     ValueError, "line 2"),
    (lambda: estmod.monte_carlo(deck("tidal"), UNCERTAIN, samples=0), ValueError, "samples"),
    (lambda: estmod.monte_carlo(deck("tidal"), UNCERTAIN, samples=5, sampling="sobol"), ValueError, "sampling"),
    (lambda: estmod.monte_carlo(deck("tidal"), UNCERTAIN, samples=5, margin=1), ValueError, "margin needs"),
    (lambda: estmod.monte_carlo(deck("tidal"), UNCERTAIN, samples=2.5), TypeError, "whole number"),
    (lambda: estmod.monte_carlo("not a deck\n", UNCERTAIN, samples=5), ValueError, "no uncertainty analysis|line"),
])
def test_bad_arguments_raise_with_the_librarys_words(call, error, words):
    with pytest.raises(error, match=words):
        call()


def test_analyses_on_threads_at_once_give_what_each_gives_alone():
    # Each call holds its own plan and matrix: two Monte Carlo analyses and
    # two allocations side by side on a pool give the serial figures.
    from concurrent.futures import ThreadPoolExecutor
    calls = [lambda: estmod.monte_carlo(deck("tidal"), UNCERTAIN, samples=40, seed=3, threads=2),
             lambda: estmod.monte_carlo(deck("tidal"), UNCERTAIN, samples=40, seed=4, sampling="lhs", threads=2),
             lambda: estmod.allocate(deck("nitrogen"), standard=4.5), lambda: estmod.allocate(deck("tidal"), standard=5)]
    alone = [c() for c in calls]
    with ThreadPoolExecutor(max_workers=4) as pool:
        together = list(pool.map(lambda c: c(), calls * 3))
    for k, got in enumerate(together):
        want = alone[k % 4]
        if isinstance(want, estmod.MonteCarlo):
            assert got.values.tobytes() == want.values.tobytes() and got.rows.equals(want.rows)
        else:
            assert got.dischargers.equals(want.dischargers) and got.loading_capacity == want.loading_capacity
    assert alone[0].values.tobytes() != alone[1].values.tobytes()
