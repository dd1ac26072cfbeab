"""The Monte Carlo ensemble of an uncertainty analysis from Python: the deck's
uncertain inputs read from the uncertainty file's text, the samples run in
this process (the interpreter's lock released) or in chunks elsewhere
(estmod.distributed.monte_carlo), and the statistics made once over the whole
matrix in sample order, as the program's table monte carlo has them."""
from dataclasses import dataclass

import numpy as np
import pandas as pd

from . import _estmod
from .analyses import _bytes, _level
from .result import TableKind

_KINDS = ("dissolved oxygen", "results", "lowest dissolved oxygen")
_STATISTICS = ("mean", "sd", "mean_se", "p5", "p50", "p95", "below", "below_se")
# The statistics of each output in the results file, as its rows name them.
_ROW_NAMES = (("mean", " mean"), ("sd", " standard deviation"), ("p5", " 5th percentile"),
              ("p50", " 50th percentile"), ("p95", " 95th percentile"))
_MOST_SEED = 2**64 - 1
_MOST_SAMPLES = 100_000_000


@dataclass(frozen=True)
class Plan:
    """What a chunk of samples is made from anywhere: the deck and the
    uncertainty file (their texts and names), the ensemble's size, its seed
    and whether it is a Latin hypercube."""
    deck: bytes
    name: bytes
    uncertainty: bytes
    uncertainty_name: bytes
    samples: int
    seed: int
    lhs: bool

    def run(self, first, last, threads=0):
        """Samples [first, last): their outputs (float32, a row a sample) and states."""
        return _estmod.monte_carlo_samples(self.deck, self.name, self.uncertainty, self.uncertainty_name,
                                           self.samples, self.seed, self.lhs, first, last, threads)


def _whole(value, what, least, most):
    if isinstance(value, bool) or not isinstance(value, (int, np.integer)):
        raise TypeError(f"{what} must be a whole number, not {type(value).__name__}")
    if not least <= value <= most:
        raise ValueError(f"{what} needs a whole number from {least} to {most}, not {value}")
    return int(value)


def plan(deck, uncertainty, *, name="deck.dat", uncertainty_name="uncertainty.csv", samples=1000, seed=1,
         sampling="random"):
    """The checked arguments of an ensemble (see monte_carlo)."""
    if sampling not in ("random", "lhs"):
        raise ValueError(f"sampling takes 'random' or 'lhs', not {sampling!r}")
    return Plan(_bytes(deck, "deck"), _bytes(name, "name"), _bytes(uncertainty, "uncertainty"),
                _bytes(uncertainty_name, "uncertainty_name"), _whole(samples, "samples", 1, _MOST_SAMPLES),
                _whole(seed, "seed", 0, _MOST_SEED), sampling == "lhs")


def target_of(standard, margin):
    """standard + margin in single precision, as the analysis holds it; None without a standard."""
    margin = _level(margin, "margin")
    if standard is None:
        if margin:
            raise ValueError("margin needs standard")
        return None
    return float(np.float32(_level(standard, "standard")) + np.float32(margin))


@dataclass
class MonteCarlo:
    """The statistics of an ensemble. samples, ran, stopped and singular
    count its samples (the statistics are of those that ran). outputs has a
    row per output every sample keeps, in the samples' order: kind ("dissolved
    oxygen" of a table's section, "results" of a run's block, "lowest
    dissolved oxygen"), run, table (a TableKind, for a table's section),
    section, quantity, then mean, sd (n - 1), mean_se, p5, p50, p95 and,
    with a standard, below and below_se (the probability of dissolved oxygen
    below standard + margin and its standard error); NaN where no sample ran.
    tables has, with a standard, the probability that every section of each
    table meets it (probability, se); all_meet and all_meet_se are that of
    every table at once. values (float32, a row a sample) and states (0 ran,
    1 stopped, 2 singular) are the matrix the statistics are made from; rows
    are the program's rows of the results file's table monte carlo (run,
    table, section, quantity, unit, value)."""
    samples: int
    ran: int
    stopped: int
    singular: int
    outputs: pd.DataFrame
    tables: pd.DataFrame
    all_meet: object
    all_meet_se: object
    values: np.ndarray
    states: np.ndarray
    target: object

    @property
    def rows(self):
        table = "monte carlo"
        rows = [(0, table, 0, q, "", float(n)) for q, n in (("samples", self.samples), ("samples ran", self.ran),
                                                            ("samples stopped", self.stopped),
                                                            ("samples singular", self.singular))]
        for o in self.outputs.itertuples(index=False):
            rows += [(o.run, table, o.section, o.quantity + words, "mg/L", getattr(o, c)) for c, words in _ROW_NAMES]
            if self.target is not None and o.kind != "results":
                rows += [(o.run, table, o.section, "probability below standard", "", o.below),
                         (o.run, table, o.section, "probability below standard standard error", "", o.below_se)]
        every = "probability every section meets standard"
        for t in self.tables.itertuples(index=False):
            rows += [(t.run, table, 0, every, "", t.probability), (t.run, table, 0, every + " standard error", "", t.se)]
        if self.all_meet is not None:
            rows += [(0, table, 0, every, "", self.all_meet), (0, table, 0, every + " standard error", "",
                                                                self.all_meet_se)]
        return pd.DataFrame(rows, columns=("run", "table", "section", "quantity", "unit", "value"))


def statistics(p, values, states, target):
    """The statistics of the whole matrix of plan p's samples, in sample order."""
    raw = _estmod.monte_carlo_statistics(p.deck, p.name, values, states, target)
    s = raw["slots"]
    kinds = [_KINDS[k] for k in s["kind"]]
    outputs = pd.DataFrame({
        "kind": kinds, "run": s["run"].astype(np.int64),
        "table": pd.Series([TableKind(t) if k == _KINDS[0] else None for k, t in zip(kinds, s["table"])],
                           dtype=object),
        "section": s["section"].astype(np.int64), "quantity": s["quantity"],
        **{c: raw["outputs"][c] for c in _STATISTICS}})
    tables = pd.DataFrame(raw["tables"], columns=("run", "table", "probability", "se"))
    tables["table"] = pd.Series([TableKind(t) for t in tables["table"]], dtype=object)
    return MonteCarlo(raw["samples"], raw["ran"], raw["stopped"], raw["singular"], outputs, tables,
                      raw["all_meet"], raw["all_meet_se"], values, states, target)


def monte_carlo(deck, uncertainty, *, name="deck.dat", uncertainty_name="uncertainty.csv", samples=1000, seed=1,
                sampling="random", standard=None, margin=0.0, threads=0):
    """The Monte Carlo analysis of the deck (its text) over the uncertain
    inputs of uncertainty (the text of the program's --uncertainty file,
    never a path), as the program's --samples, --seed, --sampling, --standard,
    --margin and --threads (0: every core) make it: a MonteCarlo. Sample k
    has its own random stream, so the figures depend on the seed, the
    sampling and the number of samples only. A file the deck cannot take, or
    a deck whose own run does not end normally, raises ValueError with the
    program's message."""
    p = plan(deck, uncertainty, name=name, uncertainty_name=uncertainty_name, samples=samples, seed=seed,
             sampling=sampling)
    target = target_of(standard, margin)
    values, states = p.run(0, p.samples, _whole(threads, "threads", 0, 1024))
    return statistics(p, values, states, target)
