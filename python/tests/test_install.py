"""The package as cmake --install puts it under a prefix: with the README's
PYTHONPATH the installed package imports (not the build's) and runs a deck."""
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
        "__init__.py", "analyses.py", "change.py", "distributed.py", "result.py", "uncertainty.py"]
    env = dict(os.environ, PYTHONPATH=str(site))
    line = ("import estmod; print(estmod.__file__); "
            "print(estmod.run(open('examples/tidal.dat').read()).lowest_oxygen())")
    done = subprocess.run([sys.executable, "-c", line], cwd=SOURCE, env=env, capture_output=True, text=True,
                          check=False)
    assert done.returncode == 0, done.stderr
    where, lowest = done.stdout.splitlines()
    assert pathlib.Path(where).is_relative_to(site)
    assert lowest.startswith("LowestOxygen(value=6.6048") and "section=4" in lowest and "run=3" in lowest
