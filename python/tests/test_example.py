"""The load sweep of examples/ runs, prints a lowest dissolved oxygen that
falls as the load rises and is the deck's own at the deck's load, and writes
a PNG plot."""
import os
import subprocess
import sys

import pytest

from conftest import needs_package

needs_package()
import estmod  # noqa: E402
from conftest import SOURCE

pytest.importorskip("matplotlib", reason="python3-matplotlib is not installed")


def test_the_load_sweep_writes_its_plot(tmp_path):
    png = tmp_path / "sweep.png"
    done = subprocess.run([sys.executable, str(SOURCE / "examples" / "load_sweep.py"), "-o", str(png)],
                          capture_output=True, text=True, env=dict(os.environ, MPLCONFIGDIR=str(tmp_path)),
                          check=False)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert lines[-1] == f"wrote {png}"
    rows = [[float(x) for x in line.split()] for line in lines[1:-1]]
    loads = [r[0] for r in rows]
    assert loads[0] == 0 and loads[-1] == 30000 and 12000 in loads
    for column in (1, 2):
        values = [r[column] for r in rows]
        assert all(a > b for a, b in zip(values, values[1:])), values
    own = estmod.run((SOURCE / "examples" / "nitrogen.dat").read_text())
    ox = own.oxygen
    at_deck_load = rows[loads.index(12000)]
    for column, kind in ((1, estmod.TableKind.DissolvedOxygen), (2, estmod.TableKind.Combined)):
        assert at_deck_load[column] == round(float(ox[ox["table"] == kind]["dissolved_oxygen"].min()), 3)

    import matplotlib.image
    data = png.read_bytes()
    assert data.startswith(b"\x89PNG\r\n\x1a\n")
    height, width = matplotlib.image.imread(str(png)).shape[:2]
    assert (width, height) == (960, 600)
