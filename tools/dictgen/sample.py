"""A smaller dictionary of the same kind: the common records, and with them the records that
give every search and relation its results."""

import collections

# Marks by which a DEF points back at the head of a related word, and the first item the
# related record has (None: any).
RELATIONS = {
    "parts": ("part|部件", "%"),
    "materials": ("material|材料", "?"),
    "attributes": ("attribute|属性", "&"),
    "agents": (None, "*"),  # doers and tools
    "places and times": (None, "@"),
}
MARKS = "%?&*@"
# Words the documentation and the tests show; the sample keeps them and what they relate to.
EXAMPLE_WORDS = (
    "汽车", "车", "公共汽车", "车门", "自动车", "自行车", "飞机", "人", "胆量", "身体", "手",
    "房子", "树", "榆木", "好", "坏", "热", "冷", "大", "小", "快", "慢", "高", "买", "卖",
    "教", "老师", "学生", "医生", "医院", "学校", "吃", "餐馆", "睡觉", "卧室", "午觉", "切",
    "菜刀", "面包", "木头", "水", "书", "早上", "晚上", "男人", "女人", "丈夫", "妻子", "开",
    "关",
)
GROUPS_PER_RELATION = 30  # heads of a relation taken with their related records
RECORDS_PER_GROUP = 20
RECORDS_PER_EXAMPLE_GROUP = 40
SYNONYMS_PER_RECORD = 4
COUNTERPARTS_PER_RECORD = 6
RECORDS_PER_ENGLISH_WORD = 4  # when filling up with common records


def plain(item):
    """The sememe of an item without a role, and its mark ("" for none)."""
    if "=" in item:
        return None, None
    if item[:1] in MARKS + "^#$!~+":
        return item[1:], item[:1]
    return item, ""


class Selector:
    def __init__(self, records, value_pairs, head_pairs, polarity_swap):
        self.records = records
        self.by_score = sorted(range(len(records)), key=lambda i: (-records[i].score, i))
        self.by_head = collections.defaultdict(list)
        self.by_def = collections.defaultdict(list)
        self.by_meaning = collections.defaultdict(list)
        self.pointing = collections.defaultdict(list)  # (head, mark) -> records marking it
        for i in self.by_score:
            r = records[i]
            head, mark = plain(r.items[0])
            if head and mark == "":
                self.by_head[head].append(i)
            self.by_def[r.definition].append(i)
            self.by_meaning[(r.we, r.definition)].append(i)
            for item in r.items[1:]:
                sememe, mark = plain(item)
                if sememe and mark and mark in MARKS:
                    self.pointing[(sememe, mark)].append(i)
        self.value_pairs = collections.defaultdict(list)
        for a, b in value_pairs:
            self.value_pairs[a].append(b)
        self.head_pairs = collections.defaultdict(list)
        for a, b in head_pairs:
            self.head_pairs[a].append(b)
        self.polarity_swap = polarity_swap  # desired <-> undesired
        self.chosen = set()

    def counterparts(self, record):
        """DEF texts of the records that the opposite searches find from this one."""
        items = list(record.items)
        out = []
        if items[0] == "aValue|属性值" and len(items) >= 3:
            for value in self.value_pairs.get(items[2], []):
                other = items[:2] + [value] + items[3:]
                if len(other) > 3:
                    other[-1] = self.polarity_swap.get(other[-1], other[-1])
                out.append(",".join(other))
                out.append(",".join(other[:3]))
        for head in self.head_pairs.get(items[0], []):
            out.append(",".join([head] + items[1:]))
        return out

    def take(self, i, partners=True, related=0):
        """Takes a record; with partners, also its synonyms, its counterparts and the heads it
        points at; with related, up to that many records that point at its own head."""
        new = i not in self.chosen
        self.chosen.add(i)
        if not partners or not new and not related:
            return
        r = self.records[i]
        for j in self.by_meaning[(r.we, r.definition)][:SYNONYMS_PER_RECORD]:
            self.take(j, False)
        for text in self.counterparts(r):
            for j in self.by_def.get(text, [])[:COUNTERPARTS_PER_RECORD]:
                self.take(j, False)
        for item in r.items[1:]:
            sememe, mark = plain(item)
            if sememe and mark in MARKS:
                for j in self.by_head.get(sememe, [])[:2]:
                    self.take(j, False)
        head, mark = plain(r.items[0])
        if related and head and mark == "":
            for m in MARKS:
                for j in self.pointing.get((head, m), [])[:related]:
                    self.take(j)

    def examples(self):
        for i in self.by_score:
            if self.records[i].wc in EXAMPLE_WORDS:
                self.take(i, related=RECORDS_PER_EXAMPLE_GROUP)

    def relation_groups(self):
        """For each relation, the heads of the most common words that have related records."""
        for first, mark in RELATIONS.values():
            heads = []
            for (head, m), members in self.pointing.items():
                if m != mark or not self.by_head.get(head):
                    continue
                members = [i for i in members if first is None or self.records[i].items[0] == first]
                if members:
                    best = self.records[self.by_head[head][0]].score
                    heads.append((-best, head, members))
            for _, head, members in sorted(heads)[:GROUPS_PER_RELATION]:
                for i in members[:RECORDS_PER_GROUP]:
                    self.take(i)
                for j in self.by_head[head][:3]:
                    self.take(j)

    def pair_groups(self, limit):
        """The common records whose opposite values or heads are in the dictionary."""
        for i in self.by_score:
            if len(self.chosen) >= limit:
                break
            if any(self.by_def.get(t) for t in self.counterparts(self.records[i])):
                self.take(i)

    def fill(self, size):
        per_word = collections.Counter(self.records[i].we for i in self.chosen)
        for i in self.by_score:
            if len(self.chosen) >= size:
                break
            we = self.records[i].we
            if i in self.chosen or per_word[we] >= RECORDS_PER_ENGLISH_WORD:
                continue
            per_word[we] += 1
            self.take(i)


def select(records, size, value_pairs, head_pairs, polarity_swap):
    """About size records (all of them when size is None or not smaller)."""
    if size is None or size >= len(records):
        return list(records)
    s = Selector(records, value_pairs, head_pairs, polarity_swap)
    s.examples()
    s.relation_groups()
    s.pair_groups(len(s.chosen) + size // 10)
    s.fill(size)
    return [records[i] for i in sorted(s.chosen)]
