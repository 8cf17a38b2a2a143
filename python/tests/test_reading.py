"""Reading the dictionary: searches, records, groups, lookups, DEF checks and trees."""

import threading
import unittest

import support  # noqa: F401  (checks VELTRA_TEST_DICT)
import words
from veltra import (
    DefItem,
    Dictionary,
    DrawCode,
    Language,
    Mode,
    RecordNotFoundError,
    Selector,
    UnknownNameError,
)


class ReadingTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.d = Dictionary(words.DICTIONARY)

    @classmethod
    def tearDownClass(cls):
        cls.d.close()

    def test_search_modes_give_the_librarys_order(self):
        for word, mode, expected in words.SEARCHES:
            with self.subTest(word=word, mode=mode.name):
                self.assertEqual([r.w_c for r in self.d.search(word, mode)], expected)

    def test_records_come_whole_with_their_def_items(self):
        for w_c, items in words.ITEMS:
            with self.subTest(w_c=w_c):
                (record,) = self.d.search(w_c, Mode.CHINESE_EXACT)
                self.assertEqual(record.items, tuple(DefItem(*item) for item in items))
                self.assertEqual(record.head, items[0][2])
                self.assertEqual(self.d.record(record.id), record)
                self.assertEqual(self.d.item(record.id, Selector.DEF), record.def_text)

    def test_record_ids_outside_the_dictionary(self):
        for id in (0, -1, words.RECORDS + 1):
            with self.subTest(id=id), self.assertRaises(RecordNotFoundError):
                self.d.record(id)
        for id in (True, "1", 1.0):
            with self.subTest(id=id), self.assertRaises(TypeError):
                self.d.record(id)
        self.assertEqual(len(self.d), words.RECORDS)

    def test_records_of_a_word_in_either_language(self):
        word, english = words.TWO_RECORDS
        self.assertEqual(sorted(r.w_e for r in self.d.records_of(word)), english)
        word, chinese = words.ENGLISH_RECORDS
        self.assertEqual([r.w_c for r in self.d.records_of(word)], chinese)
        self.assertEqual(self.d.records_of(words.TWO_RECORDS[0], Language.ENGLISH), [])
        self.assertEqual(self.d.records_of("没有"), [])

    def test_groups_of_the_def_and_relative_searches(self):
        for method, word, args, expected in words.GROUPS:
            with self.subTest(method=method, word=word, args=args):
                groups = getattr(self.d, method)(word, *args)
                got = [(g.source.w_c, [r.w_c for r in g.records]) for g in groups]
                self.assertEqual(got, expected)

    def test_sememe_search_and_lookups(self):
        sememe, distinct_defs = words.SEMEME
        hits = self.d.search(sememe, Mode.SEMEME)
        self.assertEqual(len(hits), distinct_defs)
        self.assertEqual(len({r.def_text for r in hits}), distinct_defs)
        for record in hits:
            self.assertTrue(any((i.role, i.sememe) == ("", sememe) for i in record.items))
        w_c, name, same_def, repeats = words.SAME_DEF
        (record,) = self.d.search(w_c, Mode.CHINESE_EXACT)
        self.assertEqual([r.w_c for r in self.d.same_def(record, name)], same_def)
        self.assertEqual([r.w_e for r in self.d.repeats(record)], repeats)
        self.assertEqual(self.d.repeats(record)[0], record)
        self.assertEqual(self.d.same_record(record), record)
        self.assertEqual(self.d.same_record(record, e_c="另一个例子"), record)
        self.assertIsNone(self.d.same_record(record, g_c="V"))

    def test_unknown_sememe_is_an_error_not_a_message(self):
        with self.assertRaisesRegex(UnknownNameError, "没有"):
            self.d.search("没有|无", Mode.SEMEME)
        record = self.d.record(1)
        with self.assertRaises(UnknownNameError):
            self.d.same_def(record, "没有|无")

    def test_stats(self):
        self.assertEqual(tuple(self.d.stats()), (words.RECORDS, *words.STATS))

    def test_verify_points_at_the_fault_in_characters(self):
        self.assertIsNone(self.d.verify(words.SOUND_DEF))
        for text, kind, part in words.FAULTY_DEFS:
            with self.subTest(text=text):
                error = self.d.verify(text)
                self.assertEqual((error.kind, error.text), (kind, part))
                self.assertEqual(text[error.start : error.end], part)
                # The library's byte span starts where the part does.
                self.assertEqual(len(text[: error.start].encode("gbk")), error.byte_position)

    def test_text_gbk_cannot_hold_is_refused_by_name(self):
        for call in (
            lambda: self.d.search("雪\u2603"),
            lambda: self.d.search("价格\u20ac"),  # Python's codec alone writes it, as 0x80
            lambda: self.d.verify("human|人,😀"),
            lambda: self.d.locate(0, "\u2603"),
        ):
            with self.assertRaisesRegex(UnicodeEncodeError, "GBK") as caught:
                call()
            self.assertIn("U+", str(caught.exception))

    def test_tree_walk_locate_and_draw(self):
        nodes = list(self.d.tree(words.TREE))
        self.assertEqual(nodes[: len(words.TREE_START)], words.TREE_START)
        for tree, name, path in words.LOCATED:
            with self.subTest(tree=tree, name=name):
                self.assertEqual(self.d.locate(tree, name), path)
        drawing = self.d.draw(words.TREE).splitlines()
        self.assertEqual(drawing[: len(words.DRAWING_START)], words.DRAWING_START)
        self.assertEqual(len(drawing), len(nodes))
        # Marks given by the caller: every node the last of its siblings.
        plain = self.d.draw(words.TREE, [DrawCode.LAST_SIBLING] * len(nodes)).splitlines()
        self.assertEqual(len(plain), len(nodes))
        self.assertNotIn("├", "".join(plain))

    def test_tree_numbers_outside_the_eleven(self):
        for tree in (-1, 11, 255):
            with self.subTest(tree=tree), self.assertRaises(ValueError):
                list(self.d.tree(tree))
        with self.assertRaises(ValueError):
            self.d.draw(0, [64])

    def test_threads_share_the_dictionary(self):
        expected = {(w, m): self.d.search(w, m) for w, m, _ in words.SEARCHES}
        tree = list(self.d.tree(words.TREE))
        failures = []

        def work():
            for _ in range(20):
                for word, mode, _ in words.SEARCHES:
                    if self.d.search(word, mode) != expected[word, mode]:
                        failures.append(word)
                if list(self.d.tree(words.TREE)) != tree:
                    failures.append("tree")

        threads = [threading.Thread(target=work) for _ in range(8)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(failures, [])


if __name__ == "__main__":
    unittest.main()
