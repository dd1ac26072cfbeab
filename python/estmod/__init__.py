"""ESTMOD from Python: run a deck held in memory and read its results as
pandas DataFrames; run many scenarios of one deck on a thread pool here
(run_many) or on a Dask cluster (estmod.distributed)."""
import os
from concurrent.futures import ThreadPoolExecutor

from . import _estmod
from .result import Constituent, LowestOxygen, Result, Status, TableKind

__all__ = ["run", "run_many", "Result", "Status", "Constituent", "TableKind", "LowestOxygen", "version"]


def version():
    """The version of the library linked, "MAJOR.MINOR.PATCH"."""
    return _estmod.version()


def run(deck, name="deck.dat", *, loads=None, listing=True, quiet=False):
    """Runs one deck and returns its Result.

    deck is the deck's text, as its file holds it: a str (as open(path).read()
    gives it; run as its UTF-8 bytes) or bytes (open(path, "rb").read()),
    never a path. name is the
    file name the diagnostics give the deck. loads gives the loads (lb/day) of
    the load cards of the BOD runs, in deck order: an entry None, or a card
    past the end of the list, keeps the card's own load. listing=False keeps
    no listing (the rest of the result is the same); quiet=True leaves the
    warnings out of the diagnostics.

    The interpreter's lock is released while the deck runs, so runs on
    several threads use several cores.
    """
    if isinstance(deck, str) and "\n" not in deck and deck and os.path.isfile(deck):
        raise ValueError(f"deck is the deck's text, not a path: pass open({deck!r}).read()")
    if not isinstance(listing, bool) or not isinstance(quiet, bool):
        raise TypeError("listing and quiet must be True or False")
    # A str goes over as its UTF-8 bytes; the bytes of a file read with
    # errors="surrogateescape" come back as they were, as the listing's do.
    deck = _bytes_of(deck, "deck")
    name = _bytes_of(name, "name")
    return Result(_estmod.run(deck, name, loads, listing, quiet))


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
        unknown = set(scenario) - {"loads", "listing", "quiet"}
        if unknown:
            raise ValueError(f"a scenario takes loads, listing and quiet, not {', '.join(sorted(unknown))}")
        return dict(scenario)
    return {"loads": scenario}


def run_many(deck, scenarios, name="deck.dat", *, listing=False, quiet=True, threads=None):
    """Runs the deck once per scenario on a pool of threads and returns the
    Results in the scenarios' order. A scenario is a list of loads (as run's
    loads), None for the deck as punched, or a dict of run()'s keyword
    arguments. listing and quiet are every scenario's unless it says
    otherwise; threads defaults to the machine's cores."""
    options = [dict({"listing": listing, "quiet": quiet}, **_scenario_options(s)) for s in scenarios]
    with ThreadPoolExecutor(max_workers=threads or os.cpu_count() or 1) as pool:
        return list(pool.map(lambda o: run(deck, name, **o), options))
