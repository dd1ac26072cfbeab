"""Scenarios on a Dask LocalCluster of several worker processes give what
the same runs give in this process, bit for bit, in the scenarios' order."""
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
    with distributed.LocalCluster(n_workers=3, threads_per_worker=1, processes=True, dashboard_address=None,
                                  silence_logs=50) as cluster, distributed.Client(cluster) as c:
        yield c


def test_a_cluster_gives_the_results_of_this_process(client):
    here = estmod.run_many(NITROGEN, SCENARIOS, "nitrogen.dat")
    there = on_cluster.run_many(client, NITROGEN, SCENARIOS, "nitrogen.dat", chunk_size=4)
    assert len(there) == len(SCENARIOS)
    assert there == here
    # The runs were on other processes, and the sweep is not one result repeated.
    pids = set(client.run(lambda: __import__("os").getpid()).values())
    assert len(pids) == 3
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
