"""The calibration of a deck from Python: factors on the deck's fields fitted
to a field survey within bounds (calibrate), with the estimates and their
intervals, the fit before and after, the residuals and the calibrated deck,
whose figures are those of the program's --calibrate."""
from dataclasses import dataclass

import numpy as np
import pandas as pd

from . import _estmod
from .analyses import SURVEY_NAMES, SurveyQuantity, _bytes, _survey_text
from .result import Status, _text


@dataclass
class Calibration:
    """The fit of a calibration. fitted says whether one was made; failure
    says why not (empty when it was), and status is the exit status the
    program gives for it (Status.Normal when fitted).

    estimates has a row a parameter, as the calibration names it (name):
    fields (how many fields of the deck it scales), deck_lowest and
    deck_highest (their values in the deck), factor (the estimate), low95
    and high95 (its approximate 95% interval as factors, NaN without one),
    on_bound and undetermined (why the survey cannot determine it, empty
    when it can). correlations has a row a pair of estimates correlated
    above 0.9 (first, second, r). fit has a row a quantity observed and
    stage ("before": the deck's own run; "after": the calibrated deck's):
    run, observations, mean_error, mean_absolute_error,
    root_mean_square_error, relative_error (%). residuals has a row per
    observed section of a quantity held against a run: count, observed (the
    mean, mg/L), model_before, model_after and residual (model after minus
    observed). deck is the calibrated deck's text."""
    fitted: bool
    failure: str
    status: object
    estimates: pd.DataFrame
    correlations: pd.DataFrame
    fit: pd.DataFrame
    residuals: pd.DataFrame
    objective_before: float
    objective_after: float
    observations: int
    residual_variance: float
    runs: int
    solver_runs: int
    failed_trials: int
    solver_end: str
    deck: str


_FIT_COLUMNS = ("run", "observations", "mean_error", "mean_absolute_error", "root_mean_square_error",
                "relative_error")


def _parameters_text(parameters):
    """The parameters as a calibration file's text: that text itself (str or
    bytes, never a path), or a DataFrame of its columns (field, sections,
    run, low, high, and slot, quantity and weight where given)."""
    if isinstance(parameters, pd.DataFrame):
        return parameters.to_csv(index=False).encode("utf-8")
    return _bytes(parameters, "parameters")


def _fit(raw):
    rows = [{"quantity": SURVEY_NAMES[SurveyQuantity(q["quantity"])], "stage": stage,
             **{c: q[c] for c in _FIT_COLUMNS}}
            for stage in ("before", "after") for q in raw[stage] if q["held"]]
    return pd.DataFrame(rows, columns=("quantity", "stage") + _FIT_COLUMNS)


def _residuals(raw):
    before = {(q["quantity"], s): m for q in raw["before"] if q["held"] for s, m in zip(q["section"], q["model"])}
    rows = []
    for q in raw["after"]:
        if not q["held"]:
            continue
        for section, count, mean, model in zip(q["section"], q["count"], q["mean"], q["model"]):
            rows.append({"quantity": SURVEY_NAMES[SurveyQuantity(q["quantity"])], "run": q["run"],
                         "section": int(section), "count": int(count), "observed": float(mean),
                         "model_before": before.get((q["quantity"], section), np.float32(np.nan)),
                         "model_after": model,
                         "residual": np.float32(np.float64(model) - np.float64(mean))})
    return pd.DataFrame(rows, columns=("quantity", "run", "section", "count", "observed", "model_before",
                                       "model_after", "residual"))


def calibrate(deck, survey, parameters, *, name="deck.dat", survey_name="observations"):
    """Fits the factors the parameters name to the survey, as the program's
    --calibrate does, and returns a Calibration.

    deck is the deck's text (as estmod.run takes it); survey is as
    fit_survey takes it (the text of a CSV file with the columns section,
    quantity and value, or such a DataFrame); parameters is the text of a
    calibration file or a DataFrame of its columns (field, sections, run,
    low, high: a row a factor, its bounds factors on the deck's value).
    name and survey_name are the names the diagnostics give them. A bad
    parameter row or survey raises ValueError with the program's message;
    the interpreter's lock is released during the fit."""
    if not _estmod.calibration_built_in:
        raise RuntimeError("this estmod is built without the calibration, which needs the solver library Ceres "
                           "(package libceres-dev): install it and build the package again")
    raw = _estmod.calibrate(_bytes(deck, "deck"), _bytes(name, "name"), _parameters_text(parameters),
                            _survey_text(survey), _bytes(survey_name, "survey_name"))
    p = raw["parameters"]
    estimates = pd.DataFrame({"name": p["name"], "fields": p["fields"].astype(np.int64),
                              "deck_lowest": p["deck_lowest"], "deck_highest": p["deck_highest"],
                              "factor": p["factor"], "low95": p["low95"], "high95": p["high95"],
                              "on_bound": p["on_bound"].astype(bool), "undetermined": p["undetermined"]})
    names = p["name"]
    correlations = pd.DataFrame([(names[a], names[b], r) for a, b, r in raw["correlations"]],
                                columns=("first", "second", "r"))
    try:
        status = Status(raw["status"])
    except ValueError:
        status = raw["status"]
    return Calibration(raw["fitted"], raw["failure"], status, estimates, correlations, _fit(raw), _residuals(raw),
                       raw["objective_before"], raw["objective_after"], raw["observations"],
                       raw["residual_variance"], raw["runs"], raw["solver_runs"], raw["failed_trials"],
                       raw["solver_end"], _text(raw["calibrated_deck"]))
