"""The package as cmake --install puts it under a prefix: with the README's
PYTHONPATH the installed package imports (not the build's), runs a deck and
calibrates it with the solver module installed beside it."""
import os
import pathlib
import shutil
import subprocess
import sys

import pytest

from conftest import SOURCE, needs_package

needs_package()


def test_the_installed_package_runs_a_deck(tmp_path):
    build = os.environ.get("ESTMOD_BUILD_DIR") or str(SOURCE / "build")
    cmake = os.environ.get("ESTMOD_CMAKE") or shutil.which("cmake")
    if not (pathlib.Path(build) / "cmake_install.cmake").is_file() or not cmake:
        pytest.skip(f"no build to install at {build} (ESTMOD_BUILD_DIR), or no cmake")
    prefix = tmp_path / "prefix"
    subprocess.run([cmake, "--install", build, "--prefix", str(prefix)], check=True, capture_output=True)
    site = prefix / "lib" / "python3" / "site-packages"
    assert sorted(p.name for p in (site / "estmod").iterdir() if p.suffix == ".py") == [
        "__init__.py", "analyses.py", "calibration.py", "change.py", "distributed.py", "result.py", "uncertainty.py"]
    env = dict(os.environ, PYTHONPATH=str(site))
    line = ("import estmod; print(estmod.__file__); "
            "print(estmod.run(open('examples/tidal.dat').read()).lowest_oxygen())")
    done = subprocess.run([sys.executable, "-c", line], cwd=SOURCE, env=env, capture_output=True, text=True,
                          check=False)
    assert done.returncode == 0, done.stderr
    where, lowest = done.stdout.splitlines()
    assert pathlib.Path(where).is_relative_to(site)
    assert lowest.startswith("LowestOxygen(value=6.6048") and "section=4" in lowest and "run=3" in lowest
    # The installed extension loads the calibration's solver from its own directory.
    from estmod import _estmod
    if _estmod.calibration_built_in:
        assert (site / "estmod" / "libestmod-calibration.so").is_file()
        line = ("import estmod; c = estmod.calibrate(open('examples/tidal.dat').read(), "
                "open('examples/tidal-survey.csv').read(), 'field,sections,run,low,high\\nKA,*,3,0.5,2\\n'); "
                "print(c.fitted, c.failure)")
        done = subprocess.run([sys.executable, "-c", line], cwd=SOURCE, env=env, capture_output=True, text=True,
                              check=False)
        assert (done.returncode, done.stdout) == (0, "True \n"), done.stderr
