"""Scenarios on a Dask LocalCluster of several worker processes give what
the same runs give in this process, bit for bit, in the scenarios' order;
so does a Monte Carlo ensemble split in chunks of samples."""
import numpy as np
import pytest

from conftest import needs_package

needs_package()
import estmod  # noqa: E402
from conftest import SOURCE

distributed = pytest.importorskip("distributed", reason="python3-distributed is not installed")
from estmod import distributed as on_cluster  # noqa: E402

NITROGEN = (SOURCE / "examples" / "nitrogen.dat").read_text()
# A sweep of the first discharger's carbonaceous load, the deck as punched, a
# change with its inputs list, a listing kept.
SCENARIOS = [[load] for load in range(0, 24001, 2000)] + [
    None, {"changes": [estmod.Change("KA", factor=0.8)], "inputs": True},
    {"loads": [6000.0, 2000.0], "listing": True}]


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=4, threads_per_worker=1, processes=True, dashboard_address=None,
                                  silence_logs=50) as cluster, distributed.Client(cluster) as c:
        yield c


def test_a_cluster_gives_the_results_of_this_process(client):
    here = estmod.run_many(NITROGEN, SCENARIOS, "nitrogen.dat")
    there = on_cluster.run_many(client, NITROGEN, SCENARIOS, "nitrogen.dat", chunk_size=4)
    assert len(there) == len(SCENARIOS)
    assert there == here
    # The runs were on other processes, and the sweep is not one result repeated.
    pids = set(client.run(lambda: __import__("os").getpid()).values())
    assert len(pids) == 4
    assert len({r.results["value"].to_numpy().tobytes() for r in there}) == len(SCENARIOS) - 1
    assert there[-1].listing != "" and there[0].listing == ""
    assert there[-2].inputs["changed"].any() and there[0].inputs.empty
    assert on_cluster.run_many(client, NITROGEN, SCENARIOS[:5], "nitrogen.dat") == here[:5]


@pytest.mark.parametrize("size", [1, 5, 100])
def test_chunks_keep_the_scenarios_in_order(size):
    items = list(range(14))
    chunks = on_cluster.chunked(items, size)
    assert [x for c in chunks for x in c] == items
    assert all(len(c) == size for c in chunks[:-1]) and 0 < len(chunks[-1]) <= size


def test_bad_arguments_raise_before_anything_runs(client):
    with pytest.raises(ValueError, match="chunk_size"):
        on_cluster.run_many(client, NITROGEN, SCENARIOS, chunk_size=0)
    with pytest.raises(TypeError, match="deck's text"):
        on_cluster.run_many(client, 3, SCENARIOS)
    with pytest.raises(ValueError, match="a scenario takes"):
        on_cluster.run_many(client, NITROGEN, [{"load": [1.0]}])
    assert on_cluster.run_many(client, NITROGEN, []) == []


TIDAL = (SOURCE / "examples" / "tidal.dat").read_text()
UNCERTAIN = ("field,sections,run,distribution,cv\nKA,*,,lognormal,10\nKD,*,,triangular,15\nT,*,,uniform,8\n"
             "WLOAD,,card 33,normal,20\n")


def same_analysis(a, b):
    """Every figure of two analyses equal bit for bit (NaN equal to NaN)."""
    floats = [c for c in a.outputs.columns if a.outputs[c].dtype == np.float64]
    return (a.values.tobytes() == b.values.tobytes() and a.states.tobytes() == b.states.tobytes()
            and a.outputs[floats].to_numpy().tobytes() == b.outputs[floats].to_numpy().tobytes()
            and a.rows["value"].to_numpy().tobytes() == b.rows["value"].to_numpy().tobytes()
            and (a.samples, a.ran, a.all_meet, a.all_meet_se) == (b.samples, b.ran, b.all_meet, b.all_meet_se))


@pytest.mark.parametrize("sampling", ["random", "lhs"])
def test_monte_carlo_on_a_cluster_equals_the_analysis_here(client, sampling):
    options = {"samples": 120, "seed": 7, "sampling": sampling, "standard": 5.0}
    here = estmod.monte_carlo(TIDAL, UNCERTAIN, threads=2, **options)
    # Chunks of one sample, of a size that leaves a short last chunk, the
    # default, and all samples in one.
    for chunk in (1, 17, None, 120):
        there = on_cluster.monte_carlo(client, TIDAL, UNCERTAIN, chunk=chunk, **options)
        assert same_analysis(there, here), chunk
    assert here.ran == 120 and len(np.unique(here.values[:, -1])) == 120
    # Another seed is another ensemble: the comparison can fail.
    other = on_cluster.monte_carlo(client, TIDAL, UNCERTAIN, chunk=30, **dict(options, seed=8))
    assert not same_analysis(other, here)


def test_monte_carlo_refuses_before_any_task(client):
    with pytest.raises(ValueError, match="chunk"):
        on_cluster.monte_carlo(client, TIDAL, UNCERTAIN, samples=10, chunk=0)
    with pytest.raises(ValueError, match="line 2"):
        on_cluster.monte_carlo(client, TIDAL, "field,sections,distribution,cv\nKA,12,normal,10\n", samples=10)
