"""Scenarios of one deck on a Dask distributed cluster: the scenarios split
into chunks, each chunk one task that runs its decks on a worker, the results
gathered back in the scenarios' order. A run depends on nothing but its deck
and its scenario, so a worker's result is the one this process would give.

The Monte Carlo ensemble of an uncertainty analysis runs the same way:
samples [first, last) a task, the blocks joined in sample order and the
statistics made once here over the whole matrix, so that the figures are
those of estmod.monte_carlo with the same seed, bit for bit."""
import math

import numpy as np

from . import _scenario_options, run
from . import uncertainty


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


def _run_samples(plan, first, last):
    # One thread a task: the worker's own threads run the other tasks.
    return plan.run(first, last, 1)


def monte_carlo(client, deck, uncertainty_text, *, name="deck.dat", uncertainty_name="uncertainty.csv",
                samples=1000, seed=1, sampling="random", standard=None, margin=0.0, chunk=None):
    """estmod.monte_carlo with its samples run on the workers of client:
    samples [first, first + chunk) make one task (by default each worker
    thread gets about four), the blocks are joined in sample order and the
    statistics made once over the whole matrix here. Sample k has its own
    random stream, so the MonteCarlo equals the in-process one with the same
    seed bit for bit, whatever the chunk and the workers."""
    p = uncertainty.plan(deck, uncertainty_text, name=name, uncertainty_name=uncertainty_name, samples=samples,
                         seed=seed, sampling=sampling)
    target = uncertainty.target_of(standard, margin)
    if chunk is None:
        threads = sum(client.nthreads().values()) or 1
        chunk = max(1, math.ceil(p.samples / (4 * threads)))
    if not isinstance(chunk, int) or isinstance(chunk, bool) or chunk < 1:
        raise ValueError(f"chunk must be a whole number of samples, 1 or more, not {chunk!r}")
    # A plan the workers cannot make fails here, with the library's message.
    p.run(0, 0)
    # A key of its own: an equal plan scattered by an earlier call may be on its way out.
    [shared] = client.scatter([p], broadcast=True, hash=False)
    futures = [client.submit(_run_samples, shared, first, min(first + chunk, p.samples), pure=False)
               for first in range(0, p.samples, chunk)]
    blocks = client.gather(futures)
    values = np.concatenate([v for v, _ in blocks])
    states = np.concatenate([s for _, s in blocks])
    return uncertainty.statistics(p, values, states, target)
