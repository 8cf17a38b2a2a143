"""Reader of the WordNet database files (data.POS, index.POS, index.sense)."""

import re

# The four data files; satellite adjectives ("s") live in data.adj with the heads.
POS_FILES = {"n": "noun", "v": "verb", "a": "adj", "r": "adv"}

HYPERNYM = "@"
INSTANCE_HYPERNYM = "@i"
PART_HOLONYM = "#p"
SUBSTANCE_HOLONYM = "#s"
MEMBER_HOLONYM = "#m"
PART_MERONYM = "%p"
SUBSTANCE_MERONYM = "%s"
ANTONYM = "!"
ATTRIBUTE = "="
SIMILAR = "&"
DERIVATION = "+"
DOMAIN_TOPIC = ";c"
CAUSE = ">"

_EXAMPLE = re.compile(r'"([^"]+)"')


def pos_class(pos):
    """The data file a part of speech lives in: satellites are adjectives."""
    return "a" if pos == "s" else pos


class Pointer:
    __slots__ = ("symbol", "target", "source_word", "target_word")

    def __init__(self, symbol, target, source_word, target_word):
        self.symbol = symbol
        self.target = target  # key of the target synset
        self.source_word = source_word  # 0: the pointer is semantic (synset to synset)
        self.target_word = target_word


class Synset:
    __slots__ = ("key", "pos", "lexfile", "words", "pointers", "gloss", "examples")

    def __init__(self, key, pos, lexfile, words, pointers, gloss, examples):
        self.key = key  # (pos class, offset): unique across the four files
        self.pos = pos  # n, v, a, s or r
        self.lexfile = lexfile
        self.words = words  # lemmas as written, underscores for spaces
        self.pointers = pointers
        self.gloss = gloss  # the definition without the quoted examples
        self.examples = examples

    def targets(self, *symbols):
        return [p.target for p in self.pointers if p.symbol in symbols]

    def lemmas(self):
        return [w.replace("_", " ") for w in self.words]


def parse_data_line(line, pos_file):
    """One synset from a line of a data file; None for the licence lines."""
    if not line or not line[0].isdigit():
        return None
    body, _, gloss = line.partition("|")
    f = body.split()
    offset, lexfile, pos = int(f[0]), int(f[1]), f[2]
    count = int(f[3], 16)
    words = []
    i = 4
    for _ in range(count):
        word = f[i]
        # Adjectives may carry a syntactic marker such as "(p)".
        word = re.sub(r"\([a-z]+\)$", "", word)
        words.append(word)
        i += 2
    pointer_count = int(f[i])
    i += 1
    pointers = []
    for _ in range(pointer_count):
        symbol, target, target_pos, st = f[i], int(f[i + 1]), f[i + 2], f[i + 3]
        pointers.append(
            Pointer(symbol, (pos_class(target_pos), target), int(st[:2], 16), int(st[2:], 16)))
        i += 4
    gloss = gloss.strip()
    examples = _EXAMPLE.findall(gloss)
    definition = _EXAMPLE.sub("", gloss).strip(" ;")
    return Synset((pos_file, offset), pos, lexfile, words, pointers, definition, examples)


def parse_index_line(line):
    """(lemma, [synset offsets in sense order]) from a line of an index file."""
    if not line or line[0] == " ":
        return None
    f = line.split()
    lemma = f[0]
    synset_count = int(f[2])
    pointer_count = int(f[3])
    offsets = f[4 + pointer_count + 2:]
    return lemma, [int(o) for o in offsets[:synset_count]]


class WordNet:
    """The whole database in memory, keyed by (pos class, offset)."""

    def __init__(self):
        self.synsets = {}
        self.index = {}  # (pos class, lemma) -> [synset keys in sense order]
        self.tag_counts = {}  # (lemma, synset key) -> times tagged in the sense-tagged corpora

    def load(self, read_text):
        """read_text(name) gives the text of one database file, such as "data.noun"."""
        for pos, name in POS_FILES.items():
            for line in read_text("data." + name).splitlines():
                synset = parse_data_line(line, pos)
                if synset is not None:
                    self.synsets[synset.key] = synset
            for line in read_text("index." + name).splitlines():
                entry = parse_index_line(line)
                if entry is not None:
                    self.index[(pos, entry[0])] = [(pos, o) for o in entry[1]]
        for line in read_text("index.sense").splitlines():
            self.add_sense_line(line)
        return self

    def add_sense_line(self, line):
        f = line.split()
        if len(f) < 4:
            return
        lemma, _, rest = f[0].partition("%")
        pos = pos_class("nvars"[int(rest[0]) - 1])  # the sense key's synset type digit
        self.tag_counts[(lemma, (pos, int(f[1])))] = int(f[3])

    def lookup(self, pos, lemma):
        """Synset keys of a lemma (spaces or underscores) in sense order."""
        return self.index.get((pos, lemma.lower().replace(" ", "_")), [])

    def tag_count(self, lemma, key):
        return self.tag_counts.get((lemma.lower().replace(" ", "_"), key), 0)

    def hypernyms(self, synset):
        """Hypernyms first, then instance hypernyms: the first one is the tree's parent."""
        return synset.targets(HYPERNYM) or synset.targets(INSTANCE_HYPERNYM)

    def parent(self, key):
        synset = self.synsets[key]
        up = self.hypernyms(synset)
        return up[0] if up else None

    def chain(self, key):
        """The synset and its first hypernyms up to the root."""
        out = []
        seen = set()
        while key is not None and key not in seen:
            out.append(key)
            seen.add(key)
            key = self.parent(key)
        return out
