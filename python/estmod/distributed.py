"""Scenarios of one deck on a Dask distributed cluster: the scenarios split
into chunks, each chunk one task that runs its decks on a worker, the results
gathered back in the scenarios' order. A run depends on nothing but its deck
and its scenario, so a worker's result is the one this process would give.

The Monte Carlo ensemble of an uncertainty analysis will run through the same
chunks once that analysis exists; today a scenario is a set of loads or of
changes."""
import math

from . import _scenario_options, run


def _run_chunk(deck, name, chunk):
    return [run(deck, name, **options) for options in chunk]


def chunked(items, size):
    """items in consecutive lists of size (the last may be shorter)."""
    return [items[k:k + size] for k in range(0, len(items), size)]


def run_many(client, deck, scenarios, name="deck.dat", *, listing=False, quiet=True, inputs=False, chunk_size=None):
    """Runs the deck once per scenario on the workers of client (a
    dask.distributed.Client: Client(LocalCluster(...)) on this machine, or
    Client("tcp://scheduler:8786") for a cluster) and returns the Results in
    the scenarios' order, each equal to estmod.run's in this process.

    A scenario is as estmod.run_many takes it: a list of loads, None, or a
    dict of run()'s keyword arguments (changes among them). chunk_size scenarios make one task;
    by default each worker thread gets about four chunks, so a slow worker
    holds up little and a task is worth its round trip."""
    options = [dict({"listing": listing, "quiet": quiet, "inputs": inputs}, **_scenario_options(s))
               for s in scenarios]
    if not options:
        return []
    if chunk_size is None:
        threads = sum(client.nthreads().values()) or 1
        chunk_size = max(1, math.ceil(len(options) / (4 * threads)))
    if not isinstance(chunk_size, int) or isinstance(chunk_size, bool) or chunk_size < 1:
        raise ValueError(f"chunk_size must be a whole number of scenarios, 1 or more, not {chunk_size!r}")
    if not isinstance(deck, (str, bytes)):
        raise TypeError(f"deck must be the deck's text (str or bytes), not {type(deck).__name__}")
    # The deck travels to each worker once, not once a task.
    [shared] = client.scatter([deck], broadcast=True)
    futures = [client.submit(_run_chunk, shared, name, chunk, pure=False) for chunk in chunked(options, chunk_size)]
    return [result for chunk in client.gather(futures) for result in chunk]
