"""What the binding shields a Python process from: the library's exits, its prints, its one
engine; and how the package is found and installed."""

import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import words
from support import PYTHON_DIR, DictionaryCopy, run_python
from veltra import AlreadyOpenError, ClosedError, Dictionary, StaleRecordError
from veltra import _library

OPEN_AND_REPORT = """
import sys, veltra
try:
    veltra.Dictionary(sys.argv[1])
except Exception as error:
    print(type(error).__name__, error, sep=": ")
print("alive")
"""


class ProcessTest(unittest.TestCase):
    def open_in_child(self, folder):
        child = run_python("-c", OPEN_AND_REPORT, str(folder))
        self.assertEqual(child.returncode, 0, child.stderr.decode())
        return child.stdout.decode("utf-8").splitlines()

    def test_missing_or_unreadable_files_raise_instead_of_ending_the_process(self):
        with DictionaryCopy() as folder:
            self.assertEqual(self.open_in_child(folder / "nowhere")[-1], "alive")
            for name in ("Veltra.idx", "VeltraCDR.idx"):
                with self.subTest(name=name):
                    (folder / name).rename(folder / "aside")
                    lines = self.open_in_child(folder)
                    (folder / "aside").rename(folder / name)
                    self.assertEqual(lines[-1], "alive")
                    self.assertEqual(len(lines), 2, lines)  # nothing printed by the library
                    self.assertTrue(lines[0].startswith("FileNotFoundError: "), lines)
                    self.assertIn(str(folder), lines[0])
                    self.assertIn(name, lines[0])

    def test_a_broken_file_is_a_load_error_with_the_librarys_words(self):
        with DictionaryCopy() as folder:
            image = folder / "Veltra.idx"
            image.write_bytes(image.read_bytes()[:200])
            lines = self.open_in_child(folder)
            self.assertEqual(len(lines), 2, lines)
            self.assertRegex(lines[0], r"^LoadError: .*Veltra\.idx")
        with DictionaryCopy() as folder:
            # A name table without "human|人", one of the sememes the searches rest on.
            names = folder / "VeltraCDR.idx"
            names.write_bytes(names.read_bytes().replace("human|人".encode("gbk"), b"human|XX"))
            lines = self.open_in_child(folder)
            self.assertEqual(len(lines), 2, lines)
            self.assertRegex(lines[0], "^LoadError: .*折半查找失败")

    def test_library_messages_become_warnings_and_never_reach_stdout(self):
        code = """
import sys, veltra
with veltra.Dictionary(sys.argv[1]) as d:
    print(d.verify("human|人,没有|无").kind)
    try:
        d.search("没有|无", veltra.Mode.SEMEME)
    except veltra.UnknownNameError as error:
        print("UnknownNameError")
    print(len(d.search("x" * 60, veltra.Mode.ENGLISH_WORD)))
"""
        child = run_python("-c", code, words.DICTIONARY)
        self.assertEqual(child.returncode, 0, child.stderr.decode())
        self.assertEqual(child.stdout.decode(), "unknown role or sememe\nUnknownNameError\n0\n")
        self.assertIn("LibraryWarning: Out (an English word list overflowed", child.stderr.decode())

    def test_library_lookup_honours_VELTRA_LIBRARY(self):
        child = subprocess.run(
            [sys.executable, "-c", OPEN_AND_REPORT, words.DICTIONARY],
            capture_output=True,
            env=dict(os.environ, PYTHONPATH=str(PYTHON_DIR), VELTRA_LIBRARY="/nowhere/lib.so"),
        )
        lines = child.stdout.decode().splitlines()
        self.assertRegex(lines[0], "^LibraryNotFoundError: .*/nowhere/lib.so.*VELTRA_LIBRARY")

    def test_library_lookup_without_VELTRA_LIBRARY(self):
        saved = os.environ.pop("VELTRA_LIBRARY", None)
        try:
            candidates = list(_library._candidates())
        finally:
            if saved is not None:
                os.environ["VELTRA_LIBRARY"] = saved
        checkout = PYTHON_DIR.parent / "build" / "libveltra.so"
        if checkout.is_file():
            self.assertEqual(candidates[0], str(checkout))
        self.assertIn("veltra", candidates[-1])  # the system's library path

    def test_pip_installs_the_package_offline(self):
        with tempfile.TemporaryDirectory() as folder:
            venv = Path(folder) / "venv"
            subprocess.run([sys.executable, "-m", "venv", str(venv)], check=True)
            # As a user would: no index, and nothing of this checkout on the path.
            env = {k: v for k, v in os.environ.items() if not k.startswith(("PIP_", "PYTHON"))}
            env.update(PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1")
            subprocess.run(
                [venv / "bin" / "pip", "install", "--quiet", str(PYTHON_DIR)],
                check=True,
                env=env,
                cwd=folder,
            )
            code = "import sys, veltra; print(veltra.__file__, len(veltra.Dictionary(sys.argv[1])))"
            child = subprocess.run(
                [venv / "bin" / "python", "-c", code, words.DICTIONARY],
                capture_output=True,
                check=True,
                env=env,
                cwd=folder,
            )
            installed, count = child.stdout.decode().split()
            self.assertTrue(installed.startswith(str(venv)), installed)
            self.assertEqual(int(count), words.RECORDS)


class OneDictionaryTest(unittest.TestCase):
    def test_one_open_dictionary_at_a_time(self):
        first = Dictionary(words.DICTIONARY)
        with self.assertRaisesRegex(AlreadyOpenError, "close"):
            Dictionary(words.DICTIONARY)
        record = first.record(1)
        first.close()
        with self.assertRaises(ClosedError):
            first.search("医")
        with Dictionary(words.DICTIONARY) as second:
            # Another open, another numbering: the old snapshot is not taken for an id.
            with self.assertRaises(StaleRecordError):
                second.repeats(record)
            self.assertEqual(second.record(1), record)
        self.assertTrue(second.closed)

    def test_a_forgotten_dictionary_frees_its_place(self):
        Dictionary(words.DICTIONARY).record(1)
        Dictionary(words.DICTIONARY).close()


if __name__ == "__main__":
    unittest.main()
