"""Runs on a thread pool: the interpreter's lock is released while a deck
runs, so threads give the serial results and take less time (measured and
printed, not asserted: the machine may be busy)."""
import os
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

import pytest

from conftest import needs_package

needs_package()
import estmod  # noqa: E402
from conftest import SOURCE


@pytest.fixture(scope="module")
def bench_deck():
    """The benchmark's 100-section deck with 30 run cards (bench/make_deck)."""
    return subprocess.run([sys.executable, str(SOURCE / "bench" / "make_deck"), "100", "1", "30"],
                          capture_output=True, text=True, check=True).stdout


def scenarios():
    # Eight load sets of the benchmark deck's cards: each its own result.
    return [[1000.0 * (k + 1)] * 3 for k in range(8)]


def bare(deck, name, **options):
    """A run as run_many makes it: no listing, warnings or inputs list."""
    return estmod.run(deck, name, listing=False, quiet=True, inputs=False, **options)


def test_threads_give_the_serial_results_and_are_faster(bench_deck, capsys):
    serial_started = time.perf_counter()
    serial = [bare(bench_deck, "bench.dat", loads=s) for s in scenarios()]
    serial_time = time.perf_counter() - serial_started
    assert all(r.status == estmod.Status.Normal and len(r.runs) == 30 for r in serial)
    assert len({r.results["value"].to_numpy().tobytes() for r in serial}) == len(serial)

    threads = min(8, os.cpu_count() or 1)
    pooled_started = time.perf_counter()
    with ThreadPoolExecutor(max_workers=threads) as pool:
        pooled = list(pool.map(lambda s: bare(bench_deck, "bench.dat", loads=s), scenarios()))
    pooled_time = time.perf_counter() - pooled_started
    assert pooled == serial
    assert estmod.run_many(bench_deck, scenarios(), "bench.dat", threads=threads) == serial
    with capsys.disabled():
        print(f"\nthreads: {len(serial)} runs of the benchmark deck: serial {serial_time * 1e3:.0f} ms, "
              f"{threads} threads {pooled_time * 1e3:.0f} ms ({serial_time / pooled_time:.2f} times as fast)")


def test_run_many_takes_loads_or_keyword_sets(bench_deck):
    deck = (SOURCE / "examples" / "nitrogen.dat").read_text()
    got = estmod.run_many(deck, [None, [15000.0], {"loads": [15000.0], "listing": True}], "nitrogen.dat")
    assert got[0] == bare(deck, "nitrogen.dat")
    assert got[1] == bare(deck, "nitrogen.dat", loads=[15000.0])
    assert got[2].listing == estmod.run(deck, "nitrogen.dat", loads=[15000.0]).listing != ""
    with pytest.raises(ValueError, match="not seed"):
        estmod.run_many(deck, [{"seed": 1}])
