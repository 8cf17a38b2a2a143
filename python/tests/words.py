"""What the tests expect of the dictionary they run on, in one place.

The tests open the compiled dictionary named by VELTRA_TEST_DICT (CTest sets it to the shipped
sample). To run them on another dictionary, point that variable at it and change this table
to its words.
"""

import os

from veltra import Mode, Relation

DICTIONARY = os.environ.get("VELTRA_TEST_DICT", "")

RECORDS = 10000
# Distinct W_C, W_E, (W_C, DEF) and (W_E, DEF).
STATS = (7047, 4081, 9455, 4338)

# (word, mode, the W_C of the hits in the library's order)
SEARCHES = [
    # 医 has three records with three DEFs: ordered by W_C, then DEF text.
    ("医", Mode.CHINESE_CONTAINS, ["留医", "医", "医", "医", "医护", "医生", "医药", "医院"]),
    ("餐", Mode.CHINESE_PREFIX, ["餐", "餐", "餐点", "餐馆", "餐食", "餐厅", "餐饮店"]),
    ("汽车", Mode.CHINESE_SUFFIX, ["公共汽车", "汽车", "通用汽车", "载货汽车"]),
    ("医生", Mode.CHINESE_EXACT, ["医生"]),
    # Three records, two of them with one DEF (kitchen knife, vegetable knife).
    ("菜刀", Mode.CHINESE_EXACT, ["菜刀", "菜刀"]),
    ("car", Mode.ENGLISH_PREFIX, ["车", "车门", "车窗"]),
    ("door", Mode.ENGLISH_WORD, ["后门", "车门", "户", "大门", "门把", "前门", "拉环", "屏门"]),
    ("car door", Mode.ENGLISH_EXACT, ["车门"]),
    ("Car", Mode.ENGLISH_EXACT, []),
    # One record per DEF; "%car|汽车" carries a symbol but no role, so it counts.
    (
        "car|汽车",
        Mode.SEMEME,
        ["车", "头罩", "加速踏板", "窗口", "车窗", "挡泥板", "倒车挡", "车门", "汽油机", "后备箱"],
    ),
    ("没有", Mode.CHINESE_EXACT, []),
]

# A record and what its DEF's items read as: (W_C, DEF items as (role, symbol, sememe)).
ITEMS = [
    ("车门", [("", "", "part|部件"), ("", "%", "car|汽车"), ("", "", "door|门子")]),
    ("买", [("", "", "buy|买"), ("domain", "", "commerce|商")]),
    ("老师", [("", "", "human|人"), ("", "*", "teach|教"), ("", "", "teacher|师")]),
]

# A Chinese word with two records and their W_E; an English word and the W_C of its records.
TWO_RECORDS = ("喝", ["drink", "shout"])
ENGLISH_RECORDS = ("shout", ["喊", "喝", "呼", "叫"])

# (method, word, extra arguments, the source's W_C, the W_C of its records), one row a group.
GROUPS = [
    ("synonyms", "汽车", (), [("汽车", ["内燃机车", "汽车", "自动车"])]),
    ("antonyms", "热", (), [("热", ["薄", "冰", "寒", "冷", "栗", "凉"])]),
    # One group per record of 好 whose value has a counterpart: close, easy to, good.
    (
        "antonyms",
        "好",
        (),
        [
            ("好", ["辽", "渺", "赊", "疏", "遐", "邃"]),
            ("好", ["板", "背", "刚", "固", "艰", "困难", "老", "难", "铁", "硬", "蹇"]),
            ("好", ["臭", "错", "歹", "坏", "赖"]),
        ],
    ),
    ("converse", "买", (), [("买", ["承销", "处理", "沽", "卖", "售", "销"])]),
    (
        "converse",
        "丈夫",
        (),
        [("丈夫", ["婚", "家小", "老婆", "女人", "妻", "妻小", "妻子", "媳妇", "阃"])],
    ),
    (
        "related",
        "汽车",
        (Relation.PARTS,),
        [
            (
                "汽车",
                [
                    "车窗", "车门", "窗口", "窗扇", "挡泥板", "倒车挡", "低速挡", "芬达",
                    "高速挡", "后备箱", "加速踏板", "节流踏板", "汽油机", "前备箱", "手套箱",
                    "头挡", "头罩", "行李箱", "叶子板", "翼子板", "引擎盖", "油门",
                ],
            )
        ],
    ),
    (
        "related",
        "睡觉",
        (Relation.PLACES,),
        [("睡觉", ["内室", "寝", "寝室", "睡房", "卧房", "卧内", "卧铺", "卧室", "一房一厅"])],
    ),
    (
        "related",
        "睡觉",
        (Relation.TIMES,),
        [
            (
                "睡觉",
                ["初夜", "春宵", "洞房花烛夜", "假寐", "觉", "眯", "睡午觉", "午觉", "午睡",
                 "午休", "盹"],
            )
        ],
    ),
    ("related", "汽车", (Relation.TOOLS,), []),
]

# A sememe and the number of records whose DEF holds it without a role, one per DEF.
SEMEME = ("car|汽车", 10)
# A word, a sememe of its DEF, the W_C of the records with the same DEF text, and the W_E of
# the word's repeats (its records with the same W_C and DEF).
SAME_DEF = (
    "汽车",
    "car|汽车",
    ["车", "车", "出租车", "德士", "的", "的士", "公车", "公共汽车", "内燃机车", "汽车", "汽车",
     "汽车", "小轿车", "自动车"],
    ["automobile", "bus", "car"],
)

# Trees: (tree, name, position path) and the first nodes of a tree.
CAR = (0, 0, 3, 8, 0, 10, 8, 2, 0)
LOCATED = [
    (0, "entity", (0,)),
    (0, "汽车", CAR),
    (0, "car", CAR),
    (3, "hot", (0, 33, 2)),
    (5, "time", (0, 1, 2)),
    (6, "agent", (0, 0, 0)),
    (0, "entity|实体", None),
    (0, "没有", None),
]
TREE = 8
TREE_START = [
    (0, "counterpart|对应"),
    (1, "acceptEvaluate|衔"),
    (2, "reject|剔除"),
    (1, "accept|受取"),
    (2, "refuse|拒绝"),
]
DRAWING_START = [
    "- counterpart|对应",
    "  ├ acceptEvaluate|衔",
    "  │ └ reject|剔除",
    "  ├ accept|受取",
    "  │ └ refuse|拒绝",
]

# A sound DEF, and faulty ones with the faulty part the verifier points at.
SOUND_DEF = "human|人,*teach|教,teacher|师"
FAULTY_DEFS = [
    ("human|人,,doctor|医生", "empty item", ",,"),
    ("{human|人,,doctor|医生}", "empty item", ",,"),
    ("human|人,没有|无", "unknown role or sememe", "没有|无"),
    ("human|人,nobody=doctor|医生", "unknown role or sememe", "nobody"),
    ("doctor|医生,human|人,doctor|医生", "repeated item", "doctor|医生,human|人,doctor|医生"),
]

# A word to append and the fields it gets.
NEW_WORD = dict(
    w_c="医师",
    g_c="N",
    e_c="主治~",
    w_e="physician",
    g_e="N",
    e_e="",
    def_text="human|人,doctor|医生",
)

# A word with one record; another with one record; a W_C the sample lacks.
DOCTOR = "医生"
CAR_DOOR = "车门"
NEW_NAME = "郎中"

# Words for the CSV example, and the rows of its output (word, W_C, W_E, head, synonyms).
REPORT_WORDS = ["医生", "喝", "没有"]
REPORT_ROWS = [
    ("医生", "医生", "doctor", "human|人", "大夫;先生;医"),
    ("喝", "喝", "drink", "drink|饮", "呫;饮;啜"),
    ("喝", "喝", "shout", "shout|叫", "喊;呼;叫"),
    ("没有", "", "", "", ""),
]
