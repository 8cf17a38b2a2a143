"""What the tests expect of the dictionary they run on, in one place.

The tests open the compiled dictionary named by VELTRA_TEST_DICT (CTest sets it). To run them
on another dictionary, point that variable at it and change this table to its words.
"""

import os

from veltra import Mode, Relation

DICTIONARY = os.environ.get("VELTRA_TEST_DICT", "")

RECORDS = 58
# Distinct W_C, W_E, (W_C, DEF) and (W_E, DEF): 高 is two records, tall and high.
STATS = (57, 58, 58, 58)

# (word, mode, the W_C of the hits in the library's order)
SEARCHES = [
    ("医", Mode.CHINESE_CONTAINS, ["兽医", "医生", "医院"]),
    ("医", Mode.CHINESE_PREFIX, ["医生", "医院"]),
    ("医", Mode.CHINESE_SUFFIX, ["兽医"]),
    ("医生", Mode.CHINESE_EXACT, ["医生"]),
    ("高", Mode.CHINESE_EXACT, ["高", "高"]),
    ("steering", Mode.ENGLISH_PREFIX, ["方向盘"]),
    ("wheel", Mode.ENGLISH_WORD, ["方向盘", "车轮"]),
    ("wheel", Mode.ENGLISH_EXACT, ["车轮"]),
    ("Wheel", Mode.ENGLISH_EXACT, []),
    # By DEF text; "@cure|医治" carries a symbol but no role.
    ("cure|医治", Mode.SEMEME, ["医院", "看病", "医生", "兽医"]),
    ("没有", Mode.CHINESE_CONTAINS, []),
]

# A record and what its DEF's items read as: (W_C, DEF items as (role, symbol, sememe)).
ITEMS = [
    (
        "兽医",
        [
            ("", "", "human|人"),
            ("", "#", "occupation|职位"),
            ("", "*", "cure|医治"),
            ("", "", "medical|医"),
        ],
    ),
    ("喝", [("", "", "drink|喝"), ("patient", "", "drinks|饮品")]),
    ("破产", [("", "", "lose|失去"), ("patient", "", "wealth|钱财")]),
]

# (method, word, extra arguments, the source's W_C, the W_C of its records), one row a group.
GROUPS = [
    ("synonyms", "医生", (), [("医生", ["医生"])]),
    ("antonyms", "好", (), [("好", ["坏"])]),
    ("antonyms", "tall", (), [("高", ["矮"])]),
    ("converse", "买", (), [("买", ["卖"])]),
    ("related", "汽车", (Relation.PARTS,), [("汽车", ["车轮", "发动机", "方向盘"])]),
    ("related", "看病", (Relation.AGENTS,), [("看病", ["兽医", "医生"])]),
    ("related", "看病", (Relation.PLACES,), [("看病", ["医院"])]),
    ("related", "看病", (Relation.TIMES,), []),
]

# A sememe and the W_C of the records whose DEF holds it without a role, one per DEF.
SEMEME = ("human|人", 9)
SAME_DEF = ("医生", "human|人", ["医生"])

# Trees: (tree, name, position path) and the first nodes of a tree.
LOCATED = [
    (0, "entity", (0,)),
    (0, "人", (0, 0, 0, 0, 0, 0)),
    (0, "tool", (0, 0, 0, 1, 0, 0, 0)),
    (0, "time", (0, 2)),
    (6, "agent", (0, 0)),
    (0, "entity|实体", None),
    (0, "没有", None),
]
TREE = 3
TREE_START = [
    (0, "aValue|属性值"),
    (1, "AppearanceValue|外观值"),
    (2, "ColorValue|颜色值"),
    (3, "red|红"),
    (3, "green|绿"),
]
DRAWING_START = [
    "- aValue|属性值",
    "  ├ AppearanceValue|外观值",
    "  │ ├ ColorValue|颜色值",
    "  │ │ ├ red|红",
    "  │ │ └ green|绿",
]

# A sound DEF, and faulty ones with the faulty part the verifier points at.
SOUND_DEF = "human|人,#occupation|职位,*cure|医治,medical|医"
FAULTY_DEFS = [
    ("human|人,,medical|医", "empty item", ",,"),
    ("{human|人,,medical|医}", "empty item", ",,"),
    ("human|人,没有|无", "unknown role or sememe", "没有|无"),
    ("human|人,nobody=medical|医", "unknown role or sememe", "nobody"),
    ("medical|医,human|人,medical|医", "repeated item", "medical|医,human|人,medical|医"),
]

# A word to append and the fields it gets.
NEW_WORD = dict(
    w_c="医师",
    g_c="N",
    e_c="主治~",
    w_e="physician",
    g_e="N",
    e_e="",
    def_text="human|人,#occupation|职位,*cure|医治,medical|医",
)

# A word, and another the tests add with the same fields but W_C, so that it is a synonym.
SYNONYM = ("医生", "大夫")

# Words for the CSV example, and the rows of its output (word, W_C, W_E, head).
REPORT_WORDS = ["医生", "高", "没有"]
REPORT_ROWS = [
    ("医生", "医生", "doctor", "human|人"),
    ("高", "高", "high", "aValue|属性值"),
    ("高", "高", "tall", "aValue|属性值"),
    ("没有", "", "", ""),
]
