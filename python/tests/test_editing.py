"""Staged edits, commits and the export, each on a fresh copy of the dictionary."""

import unittest
import warnings

import words
from support import DictionaryCopy, run_python
from veltra import (
    ChangedOnDiskError,
    CommitError,
    Dictionary,
    LoadError,
    Mode,
    RecordNotFoundError,
    RefusedUnit,
    StaleRecordError,
    VeltraError,
)


# A child interpreter that appends the word given (a dict, as repr) and commits.
COMMIT_NEW_WORD = """
import ast, sys, veltra
with veltra.Dictionary(sys.argv[1]) as d:
    d.append(**ast.literal_eval(sys.argv[2]))
    d.commit()
"""


class EditingTest(unittest.TestCase):
    def setUp(self):
        self.copy = DictionaryCopy()
        self.path = self.copy.__enter__()
        self.d = Dictionary(self.path)

    def tearDown(self):
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            self.d.close()
        self.copy.__exit__(None, None, None)

    def exact(self, w_c):
        return self.d.search(w_c, Mode.CHINESE_EXACT)

    def test_append_then_commit_renumbers_and_refuses_old_records(self):
        before = self.exact(words.DOCTOR)[0]
        self.d.append(**words.NEW_WORD)
        self.assertEqual(self.d.staged, 1)
        self.assertEqual(self.exact(words.NEW_WORD["w_c"]), [])  # not before the commit
        self.assertEqual(self.d.commit(), words.RECORDS + 1)
        (new,) = self.exact(words.NEW_WORD["w_c"])
        self.assertEqual(new.fields(), words.NEW_WORD)
        with self.assertRaises(StaleRecordError):
            self.d.modify(before, g_c="V")
        with self.assertRaises(StaleRecordError):
            self.d.repeats(before)
        self.assertEqual(self.d.same_record(before), self.exact(words.DOCTOR)[0])
        self.assertEqual(self.d.staged, 0)

    def test_records_of_gives_the_repeats_a_search_collapses(self):
        word = words.DOCTOR
        (record,) = self.exact(word)
        self.d.append(**dict(record.fields(), w_e=words.NEW_WORD["w_e"]))
        self.d.commit()
        (hit,) = self.exact(word)  # one hit per distinct word and DEF
        every = self.d.records_of(word)
        self.assertEqual(sorted(r.w_e for r in every), sorted([record.w_e, words.NEW_WORD["w_e"]]))
        self.assertEqual(every[0], hit)
        self.assertEqual(self.d.repeats(hit), every)

    def test_modify_and_delete_show_before_the_commit(self):
        (doctor,) = self.exact(words.DOCTOR)
        (door,) = self.exact(words.CAR_DOOR)
        self.d.modify(doctor, w_c=words.NEW_NAME, e_c="")
        self.d.delete(door)
        staged = self.d.record(doctor.id)
        self.assertEqual((staged.w_c, staged.e_c, staged.w_e), (words.NEW_NAME, "", doctor.w_e))
        with self.assertRaises(RecordNotFoundError):
            self.d.record(door.id)
        with self.assertRaisesRegex(VeltraError, "commit"):
            self.d.export()
        self.assertEqual(self.d.commit(), words.RECORDS - 1)
        self.assertEqual(self.exact(words.DOCTOR), [])
        self.assertEqual(self.exact(words.CAR_DOOR), [])
        self.assertEqual([r.w_e for r in self.exact(words.NEW_NAME)], [doctor.w_e])
        exported = self.d.export()
        self.assertEqual([r.id for r in exported], list(range(1, words.RECORDS)))
        self.assertIn(words.NEW_NAME, [r.w_c for r in exported])

    def test_a_commit_with_nothing_staged_keeps_records_valid(self):
        (doctor,) = self.exact(words.DOCTOR)
        self.assertEqual(self.d.commit(), words.RECORDS)
        self.assertEqual(self.d.repeats(doctor), [doctor])

    def test_refused_units_say_why_and_stage_nothing(self):
        (doctor,) = self.exact(words.DOCTOR)
        sememes = [node.name for node in self.d.tree(0)]
        cases = [
            (dict(def_text="human|人,没有|无"), "unknown role or sememe"),
            (dict(def_text="human|人,,doctor|医生"), "empty item"),
            (dict(def_text="human|人,doctor|医生,"), "empty item"),
            (dict(def_text=""), "empty"),
            (dict(def_text=",".join(sememes[:16])), "16 items; at most 15"),
            (dict(def_text="human|人,(" + "注" * 40 + ")"), "at most 63"),
            (dict(w_c="长" * 120), "at most 255"),
        ]
        for changes, reason in cases:
            with self.subTest(changes=changes):
                with self.assertRaisesRegex(RefusedUnit, reason) as caught:
                    self.d.modify(doctor, **changes)
                if reason in ("unknown role or sememe", "empty item"):
                    self.assertIsNotNone(caught.exception.def_error)
        for changes in (dict(e_c="一\r\n二"), dict(w_e="a\x00b")):
            with self.subTest(changes=changes), self.assertRaises(ValueError):
                self.d.modify(doctor, **changes)
        with self.assertRaisesRegex(UnicodeEncodeError, "E_E"):
            self.d.append("雪人", e_e="\u2603")
        with self.assertRaises(TypeError):
            self.d.modify(doctor, colour="red")
        self.assertEqual(self.d.staged, 0)
        self.assertEqual(self.d.record(doctor.id), doctor)

    def test_deleting_every_record_is_refused(self):
        for record in self.d.export():
            self.d.delete(record)
        with self.assertRaises(CommitError):
            self.d.commit()

    def test_a_commit_after_another_process_committed_is_refused_until_reloaded(self):
        # Another process, as a second editor would be, commits the new word.
        child = run_python("-c", COMMIT_NEW_WORD, str(self.path), str(words.NEW_WORD))
        self.assertEqual(child.returncode, 0, child.stderr.decode())
        doctor = self.exact("医生")[0]
        self.d.modify(doctor, e_e="see a good ~")
        with self.assertRaisesRegex(ChangedOnDiskError, "reload") as caught:
            self.d.commit()
        self.assertIsInstance(caught.exception, CommitError)
        self.assertEqual(self.d.staged, 1, "the staged edit is kept")
        self.assertEqual(self.exact(words.NEW_WORD["w_c"]), [])

        self.assertEqual(self.d.reload(), words.RECORDS + 1)
        self.assertEqual(self.d.staged, 0)
        with self.assertRaises(StaleRecordError):
            self.d.modify(doctor, e_e="see a good ~")
        self.d.modify(self.exact("医生")[0], e_e="see a good ~")
        self.assertEqual(self.d.commit(), words.RECORDS + 1)
        self.assertEqual(self.exact("医生")[0].e_e, "see a good ~")
        self.assertEqual(len(self.exact(words.NEW_WORD["w_c"])), 1)

    def test_a_failed_reload_keeps_the_dictionary_and_its_staged_edits(self):
        self.d.append(**words.NEW_WORD)
        image = self.path / "Veltra.idx"
        good = image.read_bytes()
        image.write_bytes(good[:1000])
        with self.assertRaisesRegex(LoadError, "Veltra.idx"):
            self.d.reload()
        self.assertEqual(self.d.staged, 1)
        self.assertEqual(len(self.exact("医生")), 1)
        image.write_bytes(good)
        self.assertEqual(self.d.commit(), words.RECORDS + 1)

    def test_closing_drops_staged_edits_with_a_warning(self):
        self.d.append(**words.NEW_WORD)
        with self.assertWarnsRegex(UserWarning, "not committed"):
            self.d.close()
        with Dictionary(self.path) as again:
            self.assertEqual(len(again), words.RECORDS)
            self.assertEqual(again.search(words.NEW_WORD["w_c"], Mode.CHINESE_EXACT), [])


if __name__ == "__main__":
    unittest.main()
