"""The mapping rules on the hand-made WordNet: which synset a sense means, the definition a
synset gets, the sememes, the pairs, the trees and the limits of a record."""

import collections
import unittest

from tests import fixture

import cedict
import defs
import mapping
import names
import records
import sememes
import trees

WN = fixture.make_wordnet()
TEACHER, WRITER, PERSONA = ("n", 10000001), ("n", 10000002), ("n", 10000003)
CAR, CAR_DOOR, WOOD, TREE = ("n", 3000001), ("n", 3000002), ("n", 14000001), ("n", 13000001)
SAW_N, BEDROOM, MEALTIME, COURAGE = ("n", 4000001), ("n", 4000002), ("n", 15000001), ("n", 4000003)
TEMPERATURE, HUSBAND, WIFE = ("n", 5000001), ("n", 10000004), ("n", 10000005)
TEACH, WRITE, SAW_V, SLEEP, EAT, BUY, SELL = (("v", o) for o in (
    20000001, 20000002, 20000004, 20000005, 20000006, 20000007, 20000008))
HOT, COLD, SCORCHING, GOOD, BAD = ("a", 1250274), ("a", 1251128), ("a", 1252000), \
    ("a", 1123148), ("a", 1125429)


def sememe_set():
    """Sememes for the fixture: the key ones and one per ordinary synset."""
    s = sememes.SememeSet()
    for name, key in sememes.KEY_SYNSETS.items():
        s.by_key[key] = name
    own = {CAR: "car|汽车", TREE: "tree|树", TEACHER: "teacher|师", TEACH: "teach|教",
           SAW_V: "cut|切", SLEEP: "sleep|睡", EAT: "eat|吃", BUY: "buy|买", SELL: "sell|卖",
           TEMPERATURE: "temperature|温度", HOT: "hot|热", COLD: "cold|冷", GOOD: "good|好",
           BAD: "bad|坏", COURAGE: "courage|勇气", HUSBAND: "husband|丈夫", WIFE: "wife|妻子",
           ("n", 1740): "entity|实体"}
    s.by_key.update(own)
    s.value_pairs = [("hot|热", "cold|冷"), ("cold|冷", "hot|热")]
    s.head_pairs = [("husband|丈夫", "wife|妻子"), ("wife|妻子", "husband|丈夫")]
    s.polarity = {"good|好": sememes.DESIRED, "bad|坏": sememes.UNDESIRED}
    return s


class Mapping(unittest.TestCase):
    def choose(self, text, others=(), word=""):
        return mapping.choose(WN, cedict.read_gloss(text), list(others), word)

    def test_whole_gloss_then_its_head(self):
        self.assertEqual(self.choose("car").key, CAR)
        self.assertTrue(self.choose("car").exact)
        fallback = self.choose("new car door")  # not a lemma; its head is
        self.assertEqual((fallback.key, fallback.exact, fallback.english),
                         (CAR_DOOR, False, "new car door"))
        self.assertEqual(self.choose("cars").key, CAR)  # plural

    def test_verbs_and_light_verbs(self):
        self.assertEqual(self.choose("to teach").key, TEACH)
        self.assertEqual(self.choose("to have a car").key, CAR)  # "have" says little
        self.assertIsNone(self.choose("to automobile"))  # a noun is no verb

    def test_nothing_for_words_wordnet_lacks(self):
        self.assertIsNone(self.choose("flibbertigibbet"))


class Definitions(unittest.TestCase):
    def setUp(self):
        self.builder = defs.DefBuilder(WN, sememe_set())

    def test_shapes_the_searches_look_for(self):
        cases = [
            (CAR, ["car|汽车"]),
            (CAR_DOOR, ["part|部件", "%car|汽车", "entity|实体"]),  # parts of a car
            (WOOD, ["material|材料", "?tree|树"]),  # materials of a tree
            (TEACHER, ["human|人", "*teach|教", "teacher|师"]),  # who teaches
            (WRITER, ["human|人"]),  # write has no sememe above it: no agent mark
            (PERSONA, ["human|人"]),  # "persona" is no doer of "personify"
            (SAW_N, ["tool|用具", "*cut|切"]),  # what one cuts with
            (BEDROOM, ["room|房间", "@sleep|睡"]),  # "a room used for sleeping"
            (MEALTIME, ["time|时间", "@eat|吃"]),  # "at which a meal is eaten"
            (COURAGE, ["attribute|属性", "courage|勇气", "&human|人"]),  # a person's trait
            (HOT, ["aValue|属性值", "temperature|温度", "hot|热"]),
            (SCORCHING, ["aValue|属性值", "temperature|温度", "hot|热"]),  # its head's value
            (GOOD, ["aValue|属性值", "attribute|属性", "good|好", "desired|良"]),
            (HUSBAND, ["husband|丈夫", "human|人"]),  # the counterpart search swaps item 1
            (BUY, ["buy|买"]),
        ]
        for key, expected in cases:
            self.assertEqual(self.builder.build(key), expected, WN.synsets[key].words)

    def test_no_sememe_twice_and_at_most_fifteen_items(self):
        for key in WN.synsets:
            items = self.builder.build(key)
            sememe_of = [i.split("=")[-1].lstrip("%?&*@") for i in items]
            self.assertEqual(len(sememe_of), len(set(sememe_of)), items)
            self.assertLessEqual(len(items), defs.MAX_ITEMS)


class Sememes(unittest.TestCase):
    def test_choice_from_the_senses(self):
        entries = cedict.parse_all_js(fixture.ALL_JS)
        senses, skipped = records.map_senses(WN, entries)
        self.assertEqual(skipped["no English sense (reference, surname, name of a character)"], 1)
        counts = records.word_counts(entries)
        words = records.chinese_words(WN, senses, counts)
        self.assertEqual(words[CAR][0], "汽车")
        s = sememes.choose(WN, [x.meaning.key for x in senses], words)
        names_ = s.names()
        for name in sememes.KEY_SYNSETS:
            self.assertIn(name, names_)
        self.assertIn("aValue|属性值", names_)
        # The antonyms hot and cold become opposite values, both ways; buy and sell opposite
        # heads.
        self.assertIn(("hot|热", "cold|冷"), s.value_pairs)
        self.assertIn(("cold|冷", "hot|热"), s.value_pairs)
        self.assertIn(("buy|买", "sell|卖"), s.head_pairs)
        self.assertEqual(names_, sorted(names_, key=lambda n: n.encode("gbk")))
        self.assertEqual(len(names_), len(set(n.split("|")[0].lower() for n in names_)))

    def test_polarity_from_the_gloss(self):
        self.assertEqual(sememes.polarity(WN, GOOD), 1)
        self.assertEqual(sememes.polarity(WN, BAD), -1)
        self.assertEqual(sememes.polarity(WN, HOT), 0)

    def test_english_names(self):
        for lemma, expected in (("motor_vehicle", "MotorVehicle"), ("car", "car"),
                                ("t-shirt", "TShirt"), ("Beijing", "Beijing"), ("3", None)):
            self.assertEqual(names.english_name(lemma), expected, lemma)
        self.assertIsNone(names.sememe_name("a" * 30, "汽车汽车"))  # over 35 bytes


class Records(unittest.TestCase):
    def sense(self, word, gloss, classifiers=()):
        entry = cedict.Entry(word, word, "", [gloss], list(classifiers), 0)
        g = cedict.read_gloss(gloss)
        return records.Sense(entry, g, mapping.choose(WN, g, [], word))

    def build(self, *senses):
        builder = defs.DefBuilder(WN, sememe_set())
        return records.build(WN, list(senses), builder, collections.Counter())

    def test_fields(self):
        built, _ = self.build(self.sense("汽车", "car", ["辆"]), self.sense("教", "to teach"))
        car = next(r for r in built if r.wc == "汽车")
        self.assertEqual((car.gc, car.ec, car.we, car.ge, car.ee),
                         ("N", "一辆~", "car", "N", "he needs a ~ to get to work"))
        teach = next(r for r in built if r.wc == "教")
        self.assertEqual((teach.gc, teach.we, teach.definition), ("V", "teach", "teach|教"))

    def test_limits(self):
        long_word = "汽" * 120  # 240 bytes: with its English and DEF over 255
        built, skipped = self.build(self.sense(long_word, "car"), self.sense("车", "car"),
                                    self.sense("车", "car"))
        self.assertEqual([r.wc for r in built], ["车"])
        self.assertEqual(skipped["longer than a record holds"], 1)
        self.assertEqual(skipped["the same record as another sense"], 1)

    def test_examples_are_dropped_before_a_record_is(self):
        word = "汽" * 110  # fits without the example only
        built, _ = self.build(self.sense(word, "car"))
        self.assertEqual(len(built), 1)
        self.assertEqual(built[0].ee, "")
        self.assertLessEqual(names.record_bytes(built[0].fields(), len(built[0].items)), 255)


class Trees(unittest.TestCase):
    def test_depth_stays_below_sixteen_and_steps_one_level_at_a_time(self):
        children = {"n%02d|甲" % i: ["n%02d|甲" % (i + 1)] for i in range(20)}
        children["n03|甲"].append("x|乙")
        lines = trees.layout("n00|甲", children)
        self.assertEqual(max(d for d, _ in lines), trees.MAX_DEPTH)
        self.assertTrue(all(b[0] <= a[0] + 1 for a, b in zip(lines, lines[1:])))
        self.assertEqual(len(lines), 22)

    def test_pair_tree_lists_each_pair_once(self):
        lines = trees.pair_tree("antonym|反义词", [("hot|热", "cold|冷"), ("cold|冷", "hot|热")])
        self.assertEqual(lines, [(0, "antonym|反义词"), (1, "cold|冷"), (2, "hot|热")])


if __name__ == "__main__":
    unittest.main()
