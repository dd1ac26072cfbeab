"""ESTMOD from Python: run a deck held in memory, with changes of its fields
(Change, or the --set notation), and read its results and inputs as pandas
DataFrames; run many scenarios of one deck on a thread pool here (run_many)
or on a Dask cluster (estmod.distributed); allocate its loads, fit a survey
to its result, calibrate its rates against a survey and run the Monte Carlo
ensemble of its uncertain inputs."""
import os
from concurrent.futures import ThreadPoolExecutor

from . import _estmod
from .change import Change, notations
from .result import Constituent, LowestOxygen, Result, Status, TableKind
from .analyses import Allocation, AllocationBound, SurveyFit, SurveyQuantity, allocate, fit_survey
from .calibration import Calibration, calibrate
from .uncertainty import MonteCarlo, monte_carlo

__all__ = ["run", "run_many", "Change", "Result", "Status", "Constituent", "TableKind", "LowestOxygen", "version",
           "allocate", "Allocation", "AllocationBound", "fit_survey", "SurveyFit", "SurveyQuantity", "monte_carlo",
           "MonteCarlo", "calibrate", "Calibration"]


def version():
    """The version of the library linked, "MAJOR.MINOR.PATCH"."""
    return _estmod.version()


def run(deck, name="deck.dat", *, changes=None, loads=None, listing=True, quiet=False, inputs=True):
    """Runs one deck and returns its Result.

    deck is the deck's text, as its file holds it: a str (as open(path).read()
    gives it; run as its UTF-8 bytes) or bytes (open(path, "rb").read()),
    never a path. name is the file name the diagnostics give the deck.

    changes change fields of the deck where they are read, as the program's
    --set does: a change in the --set notation ("KA(*)=*0.8", "T(3-8)@2=27.5",
    "WLOAD@card 54=7179"), an estmod.Change (Change("KA", factor=0.8),
    Change("WLOAD", card=54, value=7179)), or a list of them. A change that
    is not one, or one the deck cannot take (a field the deck does not read,
    a section beyond NSEC, a run it does not have), raises ValueError with
    the program's message for it, and nothing runs.

    loads gives the loads (lb/day) of the load cards of the BOD runs, in deck
    order: an entry None, or a card past the end of the list, keeps the
    card's own load. listing=False keeps no listing (the rest of the result
    is the same); quiet=True leaves the warnings out of the diagnostics;
    inputs=False keeps no list of the deck's inputs (Result.inputs is then
    empty).

    The interpreter's lock is released while the deck runs, so runs on
    several threads use several cores.
    """
    if isinstance(deck, str) and "\n" not in deck and deck and os.path.isfile(deck):
        raise ValueError(f"deck is the deck's text, not a path: pass open({deck!r}).read()")
    if not all(isinstance(flag, bool) for flag in (listing, quiet, inputs)):
        raise TypeError("listing, quiet and inputs must be True or False")
    changes = [_bytes_of(c, f"changes[{k}]") for k, c in enumerate(notations(changes))]
    # A str goes over as its UTF-8 bytes; the bytes of a file read with
    # errors="surrogateescape" come back as they were, as the listing's do.
    deck = _bytes_of(deck, "deck")
    name = _bytes_of(name, "name")
    return Result(_estmod.run(deck, name, loads, changes, listing, quiet, inputs))


def _bytes_of(text, what):
    if not isinstance(text, str):
        return text
    try:
        return text.encode("utf-8", "surrogateescape")
    except UnicodeEncodeError as e:
        raise ValueError(f"{what} holds {text[e.start:e.end]!r}, which is not text: pass its bytes") from None


def _scenario_options(scenario):
    """A scenario as run()'s keyword arguments: a mapping of them, or the
    loads themselves (a sequence, or None for the deck as punched)."""
    if scenario is None:
        return {}
    if isinstance(scenario, dict):
        unknown = set(scenario) - {"changes", "loads", "listing", "quiet", "inputs"}
        if unknown:
            raise ValueError("a scenario takes changes, loads, listing, quiet and inputs, not "
                             f"{', '.join(sorted(unknown))}")
        return dict(scenario)
    return {"loads": scenario}


def run_many(deck, scenarios, name="deck.dat", *, listing=False, quiet=True, inputs=False, threads=None):
    """Runs the deck once per scenario on a pool of threads and returns the
    Results in the scenarios' order. A scenario is a list of loads (as run's
    loads), None for the deck as punched, or a dict of run()'s keyword
    arguments (changes, loads, listing, quiet, inputs). listing, quiet and
    inputs are every scenario's unless it says otherwise (no listing nor
    inputs list by default: each costs time in a batch); threads defaults to
    the machine's cores."""
    options = [dict({"listing": listing, "quiet": quiet, "inputs": inputs}, **_scenario_options(s))
               for s in scenarios]
    with ThreadPoolExecutor(max_workers=threads or os.cpu_count() or 1) as pool:
        return list(pool.map(lambda o: run(deck, name, **o), options))
