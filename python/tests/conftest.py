"""Fixtures of the package's tests: the source tree, the program built beside
the package, and running it. Every test is skipped, with the reason, where
the package was not built (or PYTHONPATH does not lead to it)."""
import csv
import io
import os
import pathlib
import subprocess

import pytest

def needs_package():
    """Skips the calling test module, with the reason, where the package was
    not built or PYTHONPATH does not lead to it."""
    try:
        # The compiled part, not a folder that happens to be called estmod
        # (the library's sources are one, in the source tree).
        from estmod import _estmod  # noqa: F401
    except ImportError as e:
        pytest.skip(f"the estmod package is not importable ({e}); build it with -DESTMOD_PYTHON=ON "
                    "and put BUILD/python on PYTHONPATH", allow_module_level=True)


SOURCE = pathlib.Path(os.environ.get("ESTMOD_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
EXAMPLES = ("tidal", "branched", "network", "nitrogen")


@pytest.fixture(scope="session")
def source():
    return SOURCE


@pytest.fixture(scope="session")
def binary():
    # The CTest names the program built; by hand, the build/ of the README's commands.
    path = os.environ.get("ESTMOD_BINARY") or str(SOURCE / "build" / "estmod")
    if not path or not os.access(path, os.X_OK):
        pytest.skip(f"no program at {path}: set ESTMOD_BINARY to the built program")
    return path


def run_binary(binary, deck_path, tmp_path, *options):
    """Runs the program on a deck file and returns its exit status, listing
    bytes and the rows of its CSV file (header first), as csv reads them."""
    listing = tmp_path / "out.lst"
    table = tmp_path / "out.csv"
    for f in (listing, table):
        if f.exists():
            f.unlink()
    done = subprocess.run([binary, "--quiet", "--csv", str(table), *options, str(deck_path), str(listing)],
                          capture_output=True, check=False)
    with open(table, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    return done.returncode, listing.read_bytes(), rows


@pytest.fixture
def program(binary, tmp_path):
    return lambda deck_path, *options: run_binary(binary, deck_path, tmp_path, *options)


def read_csv_text(text):
    return list(csv.reader(io.StringIO(text, newline="")))
