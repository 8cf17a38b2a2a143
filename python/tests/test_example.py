"""The CSV example script, run as its users run it."""

import csv
import io
import tempfile
import unittest
from pathlib import Path

import words
from support import PYTHON_DIR, run_python
from veltra import Dictionary, Mode

SCRIPT = PYTHON_DIR / "examples" / "word_report.py"


class WordReportTest(unittest.TestCase):
    def test_report_of_records_synonyms_and_heads(self):
        with tempfile.TemporaryDirectory() as scratch:
            word_file = Path(scratch) / "words.txt"
            word_file.write_text("# words\n\n" + "\n".join(words.REPORT_WORDS) + "\n", "utf-8")
            child = run_python(str(SCRIPT), words.DICTIONARY, str(word_file))
            self.assertEqual(child.returncode, 0, child.stderr.decode())
            table = list(csv.DictReader(io.StringIO(child.stdout.decode("utf-8"))))
        got = [(row["word"], row["w_c"], row["w_e"], row["head"], row["synonyms"]) for row in table]
        self.assertEqual(got, words.REPORT_ROWS)
        with Dictionary(words.DICTIONARY) as d:
            (record,) = d.search(words.REPORT_WORDS[0], Mode.CHINESE_EXACT)
        self.assertEqual(table[0]["id"], str(record.id))
        self.assertEqual(table[0]["def"], record.def_text)


if __name__ == "__main__":
    unittest.main()
