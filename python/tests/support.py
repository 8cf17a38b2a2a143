"""Helpers shared by the binding's tests: the dictionary, copies of it, child interpreters."""

import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from words import DICTIONARY

PYTHON_DIR = Path(__file__).resolve().parent.parent
DATA_FILES = ("Veltra.idx", "VeltraCDR.idx")

if not DICTIONARY or not (Path(DICTIONARY) / DATA_FILES[0]).is_file():
    raise RuntimeError(
        f"VELTRA_TEST_DICT must name a compiled dictionary folder (it is {DICTIONARY!r}); "
        "ctest sets it"
    )


class DictionaryCopy:
    """A temporary copy of the test dictionary, for tests that edit or break it."""

    def __enter__(self) -> Path:
        self._folder = tempfile.TemporaryDirectory()
        path = Path(self._folder.name) / "dictionary"
        path.mkdir()
        for name in DATA_FILES:
            shutil.copy(Path(DICTIONARY) / name, path / name)
        return path

    def __exit__(self, *exc):
        self._folder.cleanup()


def run_python(*args, input=None):
    """Runs a child interpreter that imports this checkout's veltra; bytes out, unchecked."""
    env = dict(os.environ, PYTHONPATH=str(PYTHON_DIR), PYTHONIOENCODING="utf-8")
    return subprocess.run(
        [sys.executable, *args], input=input, capture_output=True, env=env, timeout=120
    )
