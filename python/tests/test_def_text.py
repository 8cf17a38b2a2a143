"""DEFs the library would store otherwise than written: refused by verify and staging, as the
veltra host refuses them, in the same place and words."""

import json
import os
import subprocess
import unittest
from pathlib import Path

import words
from support import PYTHON_DIR, DictionaryCopy
from veltra import Dictionary, RefusedUnit

# The veltra host's verify cases: (DEF, kind, position, length, text), kind "" when sound.
VERIFIES = [
    ("human|人,*teach|教,teacher|师", "", 0, 0, ""),
    ("human|人,,*teach|教", "empty-item", 7, 2, ",,"),
    ("human|人,*tech|教", "unknown-name", 8, 7, "*tech|教"),
    ("human|人,*teach|教,*teach|教", "repeated-item", 8, 17, "*teach|教,*teach|教"),
    # The library's span for a name after a space ends inside 教: the whole character is shown.
    ("human|人, *tech|教", "unknown-name", 8, 8, " *tech|教"),
    # Sound to the library, but stored with the space as the item's symbol.
    ("human|人, *teach|教", "stored-otherwise", 8, 1, " "),
    # The form comes first: the library would call *teach|教 an unknown name.
    ("{human|人,*teach|教", "stored-otherwise", 16, 1, "教"),
]

# The veltra host's edit cases: (DEF, what the refusal says), "" when it is staged.
EDITS = [
    (
        "human|人, *teach|教",
        "DEF, at character 9: the DEF would be stored otherwise than written: a space before a "
        "name is stored as the item's symbol\n  as written: human|人, *teach|教\n  as stored:  "
        "human|人,^*teach|教",
    ),
    (
        "#*eat|吃",
        "DEF, at character 1: the DEF would be stored otherwise than written: two symbols before "
        'a name are stored as "^" and the second\n  as written: #*eat|吃\n  as stored:  ^*eat|吃',
    ),
    ("eat|吃,patient=<>human|人", 'what follows "<>" in its item is dropped'),
    ("=eat|吃", 'a "=" without a role name before it is dropped'),
    (
        "human|人, eat|吃",
        "DEF, at character 9: a space before a name is stored as the item's symbol",
    ),
    ("tool|用具,(eat|吃", 'DEF, at character 9: this "(" is never closed'),
    ("human|人,eat|吃(x)", '"eat|吃" before it would be kept as text, not as an item'),
    ("human|人,^#teach|教", ""),
    ("tool|用具,patient=*eat|吃,agent=<>", ""),
    ("{eat|吃,patient=human|人}", ""),
    ("human|人,*teach|教,(牲畜),(x)", ""),
]

# The binding's names for the kinds of the library's verifier.
KINDS = {
    "empty-item": "empty item",
    "unknown-name": "unknown role or sememe",
    "repeated-item": "repeated item",
    "stored-otherwise": "stored-otherwise",
}


def host_program() -> Path:
    """The veltra host of this build: VELTRA_HOST, which ctest sets, else the checkout's."""
    return Path(os.environ.get("VELTRA_HOST") or PYTHON_DIR.parent / "build/tools/veltra")


class DefTextTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.d = Dictionary(words.DICTIONARY)

    @classmethod
    def tearDownClass(cls):
        cls.d.close()

    def test_verify_finds_the_fault_in_the_hosts_order_and_place(self):
        for text, kind, position, length, part in VERIFIES:
            with self.subTest(text=text):
                error = self.d.verify(text)
                if not kind:
                    self.assertIsNone(error)
                    continue
                self.assertEqual(error.kind, KINDS[kind])
                self.assertEqual((error.start, error.end - error.start), (position, length))
                self.assertEqual(error.text, part)

    def test_verify_says_why_and_shows_both_forms(self):
        error = self.d.verify("human|人, *teach|教")
        self.assertIn("a space before a name is stored as the item's symbol", error.message)
        self.assertTrue(error.message.endswith("as stored:  human|人,^*teach|教"))
        self.assertEqual(len("human|人,".encode("gbk")), error.byte_position)

    def test_verify_agrees_with_the_veltra_host(self):
        program = host_program()
        self.assertTrue(program.is_file(), f"no veltra host at {program}")
        for text in [row[0] for row in VERIFIES] + [row[0] for row in EDITS]:
            with self.subTest(text=text):
                run = subprocess.run(
                    [program, "verify", "--json", "--dict", words.DICTIONARY, text],
                    capture_output=True,
                    timeout=60,
                )
                self.assertIn(run.returncode, (0, 1), run.stderr.decode("utf-8", "replace"))
                host = json.loads(run.stdout)
                error = self.d.verify(text)
                self.assertEqual(error is None, host["valid"])
                if error is None:
                    continue
                said = host["error"]
                self.assertEqual(error.kind, KINDS[said["kind"]])
                self.assertEqual(
                    (error.start, error.end - error.start), (said["position"], said["length"])
                )
                self.assertEqual(error.text, said["text"])
                if said["kind"] == "stored-otherwise":
                    self.assertEqual(error.message, said["message"])
                    self.assertEqual(
                        (error.byte_position, error.byte_length),
                        (said["byte_position"], said["byte_length"]),
                    )


class DefTextEditingTest(unittest.TestCase):
    def test_a_def_stored_otherwise_is_refused_before_staging(self):
        with DictionaryCopy() as path, Dictionary(path) as d:
            (doctor,) = d.records_of(words.DOCTOR)
            for text, reason in EDITS:
                with self.subTest(text=text):
                    if not reason:
                        d.append(words.NEW_NAME, w_e="word", def_text=text)
                        continue
                    for stage in (
                        lambda: d.append(words.NEW_NAME, w_e="word", def_text=text),
                        lambda: d.modify(doctor, def_text=text),
                    ):
                        with self.assertRaises(RefusedUnit) as caught:
                            stage()
                        self.assertIn(reason, caught.exception.reason)
                        self.assertEqual(caught.exception.def_error.kind, "stored-otherwise")
            accepted = [text for text, reason in EDITS if not reason]
            self.assertEqual(d.staged, len(accepted))
            self.assertEqual(d.commit(), words.RECORDS + len(accepted))
            # Read back from the dictionary as written.
            self.assertEqual(
                sorted(r.def_text for r in d.records_of(words.NEW_NAME)), sorted(accepted)
            )


if __name__ == "__main__":
    unittest.main()
