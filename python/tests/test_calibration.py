"""The calibration from Python gives the figures of the program's calibration
and residuals rows in its results file (read with csv) and its calibrated
deck, takes DataFrames as the file's text, and refuses bad parameter rows
with the program's words."""
import io
import re
import subprocess

import numpy as np
import pandas as pd
import pytest

from conftest import SOURCE, needs_package

needs_package()
import estmod  # noqa: E402
from estmod import _estmod  # noqa: E402

DECK = SOURCE / "examples" / "tidal.dat"
SURVEY = SOURCE / "examples" / "tidal-survey.csv"
HEADER = "field,sections,run,low,high\n"

needs_calibration = pytest.mark.skipif(not _estmod.calibration_built_in,
                                       reason="built without the calibration (libceres-dev)")


def program_rows(rows):
    """The calibration and residuals rows of the results file, by quantity and section, as float32."""
    return {(r[1], r[2], r[3]): np.float32(float(r[5])) for r in rows[1:] if r[1] in ("calibration", "residuals")
            and (r[1] == "calibration" or r[3].endswith("after calibration"))}


def python_rows(c):
    got = {("calibration", "", "model runs"): np.float32(c.runs),
           ("calibration", "", "objective before"): np.float32(c.objective_before),
           ("calibration", "", "objective after"): np.float32(c.objective_after)}
    for p in c.estimates.itertuples():
        got[("calibration", "", f"{p.name} factor")] = np.float32(p.factor)
        got[("calibration", "", f"{p.name} factor low 95%")] = np.float32(p.low95)
        got[("calibration", "", f"{p.name} factor high 95%")] = np.float32(p.high95)
        got[("calibration", "", f"{p.name} on bound")] = np.float32(p.on_bound)
    for r in c.residuals.itertuples():
        got[("residuals", str(r.section), f"{r.quantity} model after calibration")] = np.float32(r.model_after)
        got[("residuals", str(r.section), f"{r.quantity} residual after calibration")] = np.float32(r.residual)
    return got


# One factor as the brief's engineer would fit it, and two at once, one of
# them reaching its bound; the parameters and the survey as text and as DataFrames.
@needs_calibration
@pytest.mark.parametrize("parameters,frames", [
    (HEADER + "KA,*,3,0.5,2\n", False),
    (HEADER + "KA,*,3,0.5,2\nKD,*,3,0.9,1.1\n", True),
])
def test_the_calibration_gives_the_programs_rows_and_deck(program, tmp_path, parameters, frames):
    file = tmp_path / "params.csv"
    file.write_text(parameters)
    written = tmp_path / "calibrated.dat"
    status, _, rows = program(DECK, "--observed", str(SURVEY), "--calibrate", str(file), "--write-deck",
                              str(written))
    assert status == 0
    want = program_rows(rows)
    survey = SURVEY.read_text()
    if frames:
        parameters = pd.read_csv(io.StringIO(parameters), dtype=str)
        survey = pd.read_csv(io.StringIO(survey))
    c = estmod.calibrate(DECK.read_text(), survey, parameters, name="tidal.dat")
    assert c.fitted and c.failure == "" and c.status == estmod.Status.Normal
    got = python_rows(c)
    assert got.keys() == want.keys()
    assert all(got[k] == want[k] for k in want), {k: (got[k], want[k]) for k in want if got[k] != want[k]}
    assert c.deck == written.read_text()
    # The fit after is that of the calibrated deck's own run.
    fit = estmod.fit_survey(estmod.run(c.deck), SURVEY.read_text())
    after = c.fit[c.fit.stage == "after"].set_index("quantity")
    for q in fit.fit.itertuples():
        assert after.loc[q.quantity, "root_mean_square_error"] == q.root_mean_square_error
    assert (c.fit[c.fit.stage == "before"].root_mean_square_error.sum()
            > after.root_mean_square_error.sum())


# Each a refusal of the calibration file, or one the deck gives it.
BAD_ROWS = ["KA,*,3,2,0.5", "KX,*,3,0.5,2", "KA,1-9,3,0.5,2", "KA,*,7,0.5,2", "KA,*,3,abc,2"]


@needs_calibration
@pytest.mark.parametrize("row", BAD_ROWS)
def test_a_bad_parameter_row_raises_the_programs_words(binary, tmp_path, row):
    file = tmp_path / "parameters"
    file.write_text(HEADER + row + "\n")
    done = subprocess.run([binary, "--quiet", "--observed", str(SURVEY), "--calibrate", str(file), str(DECK),
                           str(tmp_path / "out.lst")], capture_output=True, text=True, check=False)
    assert done.returncode == 2
    words = done.stderr.removeprefix("estmod: ").strip().replace(str(file), "parameters")
    with pytest.raises(ValueError, match=f"^{re.escape(words)}$"):
        estmod.calibrate(DECK.read_text(), SURVEY.read_text(), HEADER + row + "\n")


@needs_calibration
def test_bad_arguments_raise():
    with pytest.raises(TypeError, match="parameters must be text"):
        estmod.calibrate(DECK.read_text(), SURVEY.read_text(), 3)
    with pytest.raises(ValueError, match="survey DataFrame needs the columns"):
        estmod.calibrate(DECK.read_text(), pd.DataFrame({"section": [1]}), HEADER + "KA,*,3,0.5,2\n")


def test_without_the_calibration_the_error_names_the_package(monkeypatch):
    monkeypatch.setattr(_estmod, "calibration_built_in", False)
    with pytest.raises(RuntimeError, match="libceres-dev"):
        estmod.calibrate(DECK.read_text(), SURVEY.read_text(), HEADER + "KA,*,3,0.5,2\n")
