"""Choosing the 1610 sememes among WordNet's synsets, and naming them from real words."""

import collections

import names
import wordnet

SEMEME_COUNT = 1610

# Synsets of WordNet 3.1 that the dictionary's structure rests on, by (part of speech,
# offset); the lemma is in the comment.
ENTITY = ("n", 1740)  # entity
PHYSICAL = ("n", 1930)  # physical_entity
ABSTRACTION = ("n", 2137)  # abstraction
ATTRIBUTE = ("n", 24444)  # attribute
STATE = ("n", 24900)  # state: conditions are no attributes of a thing
TIME_ATTRIBUTE = ("n", 28468)  # time, the continuum
SPACE = ("n", 28950)  # space
MEASURE = ("n", 33914)  # measure, quantity
GROUP = ("n", 31563)  # group
TRAIT = ("n", 4623416)  # trait: a person's
HUMAN_NATURE = ("n", 4623223)  # human_nature
CHARACTER = ("n", 4624273)  # character, fiber
PERSONALITY = ("n", 4624919)  # personality
MANNER = ("n", 4936080)  # manner, mode, style, way
IMPLEMENT = ("n", 3569147)  # implement
DEVICE = ("n", 3187746)  # device
INSTRUMENT = ("n", 3579967)  # instrument

# The sememes that the searches look for by name, with the synset each one stands for.
KEY_SYNSETS = {
    "part|部件": ("n", 13831419),  # part, portion, component
    "attribute|属性": ATTRIBUTE,
    "material|材料": ("n", 14604877),  # material, stuff
    "human|人": ("n", 7846),  # person, individual
    "tool|用具": ("n", 4459089),  # tool
    "InstitutePlace|场所": ("n", 3302664),  # establishment (a structure)
    "time|时间": ("n", 15137796),  # time_period
    "place|地方": ("n", 27365),  # location
    "building|建筑物": ("n", 2916498),  # building, edifice
    "house|房屋": ("n", 3549540),  # house
    "room|房间": ("n", 4112987),  # room
    "facilities|设施": ("n", 3319968),  # facility, installation
    "organization|组织": ("n", 8024893),  # organization
    "institution|机构": ("n", 8070328),  # institution
    "army|军队": ("n", 8215338),  # military_unit
    "community|团体": ("n", 7967506),  # social_group
}
# Sememes of no single synset: the roots of the attribute values and of the events, and the
# two polarities of a value.
AVALUE = "aValue|属性值"
DESIRED = "desired|良"
UNDESIRED = "undesired|莠"
EVENT = "event|事件"
# Roots and main branches, named here because the senses that mean them are too few or
# name them poorly (the words are still real ones).
FIXED_NAMES = {
    ENTITY: "entity|实体",
    ABSTRACTION: "abstraction|抽象",
    MEASURE: "measure|度量",
    GROUP: "group|群体",
    MANNER: "manner|方式",
    PHYSICAL: "physical|有形",
    ("n", 3553): "whole|整体",
    ("n", 2684): "object|物体",
    ("n", 23280): "PsychologicalFeature|心理",
    ("n", 22119): "artifact|人工物",
    ("n", 29677): "incident|事情",
    ("n", 7298313): "occurrence|发生",
    ("n", 30657): "deed|作为",
    ("v", 2372362): "act|行动",
    ("n", 3580409): "instrumentality|器具",
    ("n", 33319): "communication|交流",
    ("n", 21007): "matter|质",
    ("n", 19793): "substance|物质",
    ("n", 24900): "state|状态",
    ("n", 5817200): "content|内涵",
    ("n", 2452): "thing|东西",
    ("v", 742582): "communicate|交际",
    ("n", 8648560): "region|区域",
    ("n", 1468898): "chordate|脊索动物",
    ("n", 29976): "process|过程",
    ("n", 9408804): "piece|部分",
    ("n", 13597072): "FundamentalQuantity|基本量",
    ("n", 13104346): "VascularPlant|维管植物",
    ("n", 19308): "NaturalObject|自然物",
    ("v", 2225243): "transfer|转移",
    ("n", 32912): "possession|所有物",
    ("n", 3127399): "covering|覆盖物",
    ("n", 14057659): "PhysicalCondition|身体状况",
    ("n", 5227735): "BodyPart|身体部位",
    ("n", 408356): "activity|活动",
    ("v", 109468): "change|变化",
    ("v", 126072): "alter|改变",
    ("v", 1854282): "move|移动",
    ("v", 1839438): "travel|行进",
    ("v", 1620211): "make|制作",
    ("v", 630153): "think|思考",
    ("v", 2610777): "be|是",
    ("v", 2382049): "interact|交往",
    ("n", 4731092): "quality|品质",
    ("n", 4923519): "property|性质",
    ("n", 4348764): "structure|结构",
    ("n", 17402): "plant|植物",
    ("a", 1250274): "hot|热",
}

AGENT_KEYS = ("human|人", "organization|组织", "institution|机构", "army|军队", "community|团体")
PLACE_KEYS = ("InstitutePlace|场所", "place|地方", "building|建筑物", "house|房屋", "room|房间",
              "facilities|设施")

# Shares of the sememes, chosen so the common relations have sememes of their own.
VALUE_BUDGET = 200  # the values of opposite pairs of adjectives
ATTRIBUTE_BUDGET = 90
HEAD_PAIR_BUDGET = 90  # opposite nouns and verbs
WHOLE_BUDGET = 45  # things with many parts
MATERIAL_WHOLE_BUDGET = 12
DOMAIN_BUDGET = 40
OWN_SHARE = 0.55  # of the sememes left after the above, those chosen by their own senses


class SememeSet:
    """The chosen sememes: synset -> name, and the names without a synset."""

    def __init__(self):
        self.by_key = {}  # synset key -> sememe name
        self.special = [AVALUE, DESIRED, UNDESIRED, EVENT]
        self.verb_categories = {}  # verb lexicographer file -> synset key of its sememe
        self.value_pairs = []  # (name, name), both directions
        self.head_pairs = []
        self.domains = []  # synset keys of topic domains that are sememes
        self.polarity = {}  # value sememe name -> DESIRED or UNDESIRED

    def names(self):
        return sorted(set(self.by_key.values()) | set(self.special),
                      key=lambda n: n.encode("gbk"))

    def __contains__(self, key):
        return key in self.by_key

    def name(self, key):
        return self.by_key.get(key)


class Namer:
    """Gives synsets unique sememe names: an English part from a lemma, a Chinese part from
    the Chinese words whose senses mean that synset."""

    def __init__(self, wn, chinese_words):
        self.wn = wn
        self.chinese_words = chinese_words  # synset key -> [Chinese words, best first]
        self.english_used = set()
        self.chinese_used = set()
        self.names_used = set()

    def reserve(self, name):
        english, _, chinese = name.partition("|")
        self.english_used.add(english.lower())
        self.chinese_used.add(chinese)
        self.names_used.add(name)

    def english(self, key):
        synset = self.wn.synsets[key]
        options = [names.english_name(w) for w in synset.words]
        parent = self.wn.parent(key)
        if parent is not None:
            up = names.english_name(self.wn.synsets[parent].words[0])
            if up:
                options += [o + up[:1].upper() + up[1:] for o in options if o]
        for option in options:
            if option and option.lower() not in self.english_used:
                return option
        return None

    def chinese(self, key):
        words = self.chinese_words.get(key, [])
        fresh = [w for w in words if w not in self.chinese_used]
        return (fresh or words or [None])[0]

    def name(self, key, fixed=None):
        if fixed:
            if fixed in self.names_used:
                return None
            self.reserve(fixed)
            return fixed
        english, chinese = self.english(key), self.chinese(key)
        if not english or not chinese:
            return None
        name = names.sememe_name(english, chinese)
        if name is None or name in self.names_used:
            return None
        self.reserve(name)
        return name


def subtree_counts(wn, counts):
    """Records at each synset or below it, along the first-hypernym tree."""
    total = collections.Counter()
    for key, n in counts.items():
        for up in wn.chain(key):
            total[up] += n
    return total


def antonym_pairs(wn, keys_filter):
    """Pairs of synsets whose lemmas are direct antonyms, each pair once (a, b) with a < b."""
    pairs = set()
    for synset in wn.synsets.values():
        if not keys_filter(synset):
            continue
        for target in synset.targets(wordnet.ANTONYM):
            if target != synset.key and keys_filter(wn.synsets[target]):
                pairs.add(tuple(sorted((synset.key, target))))
    return sorted(pairs)


def value_head(wn, key):
    """The head adjective of an adjective's cluster (a satellite points at its head)."""
    synset = wn.synsets[key]
    if synset.pos == "s":
        heads = synset.targets(wordnet.SIMILAR)
        if heads:
            return heads[0]
    return key


# Words in a gloss that say a value is wanted or not.
_GOOD = frozenset("desirable pleasing pleasant favorable admirable worthy beneficial approval "
                  "positive praiseworthy virtuous kind happy satisfactory superior".split())
_BAD = frozenset("undesirable displeasing unpleasant unfavorable offensive harmful disapproval "
                 "negative blameworthy wicked unkind unhappy unsatisfactory inferior "
                 "deficient lacking".split())


def polarity(wn, key):
    words = set(w.strip(".,;()") for w in wn.synsets[key].gloss.lower().split())
    good, bad = bool(words & _GOOD), bool(words & _BAD)
    if good and not bad:
        return 1
    if bad and not good:
        return -1
    return 0


def choose(wn, records, chinese_words, weights=None):
    """Picks the sememes for the records' synsets.

    records: the synset keys of all mapped senses (one per record), with repeats.
    chinese_words: synset key -> Chinese words that can name it, best first.
    weights: synset key -> how much its senses are used (default: their number)."""
    s = SememeSet()
    namer = Namer(wn, chinese_words)
    for name in s.special:
        namer.reserve(name)
    for name, key in KEY_SYNSETS.items():
        s.by_key[key] = namer.name(key, name)
    for key, name in FIXED_NAMES.items():
        if key in wn.synsets:
            s.by_key[key] = namer.name(key, name)

    counts = collections.Counter(records)
    value_counts = collections.Counter()
    for key, n in counts.items():
        if key[0] == "a":
            value_counts[value_head(wn, key)] += n
    noun_verb = collections.Counter({k: n for k, n in counts.items() if k[0] in "nv"})
    used = collections.Counter({k: n for k, n in (weights or counts).items() if k[0] in "nv"})
    subtree = subtree_counts(wn, noun_verb)

    def add(key):
        if key in s.by_key:
            return True
        name = namer.name(key)
        if name is None:
            return False
        s.by_key[key] = name
        return True

    # Each verb file's largest root names its events; roots without a sememe hang there.
    roots = collections.defaultdict(list)
    for synset in wn.synsets.values():
        if synset.pos == "v" and not wn.hypernyms(synset):
            roots[synset.lexfile].append(synset.key)
    for lexfile in sorted(roots):
        for key in sorted(roots[lexfile], key=lambda k: (-subtree[k], k)):
            if add(key):
                s.verb_categories[lexfile] = key
                break

    # Opposite values of adjectives: the most used pairs, both values named.
    pairs = antonym_pairs(wn, lambda syn: syn.pos == "a")
    pairs.sort(key=lambda p: (-(min(value_counts[p[0]], value_counts[p[1]])), p))
    taken = 0
    for a, b in pairs:
        if taken + 2 > VALUE_BUDGET:
            break
        if not value_counts[a] or not value_counts[b]:
            continue
        if any(k not in s and (namer.english(k) is None or namer.chinese(k) is None)
               for k in (a, b)):
            continue
        if add(a) and add(b):
            taken += 2
            s.value_pairs += [(s.name(a), s.name(b)), (s.name(b), s.name(a))]
            pa, pb = polarity(wn, a), polarity(wn, b)
            if pa and pa == -pb:
                s.polarity[s.name(a)] = DESIRED if pa > 0 else UNDESIRED
                s.polarity[s.name(b)] = DESIRED if pb > 0 else UNDESIRED

    # Attributes: those of the paired values first, then the most used.
    attribute_counts = collections.Counter()
    for key, n in value_counts.items():
        for attr in wn.synsets[key].targets(wordnet.ATTRIBUTE):
            attribute_counts[attr] += n
    paired = [k for k in s.by_key if k[0] == "a"]
    wanted = [attr for k in paired for attr in wn.synsets[k].targets(wordnet.ATTRIBUTE)]
    wanted += [k for k, _ in sorted(attribute_counts.items(), key=lambda kv: (-kv[1], kv[0]))]
    taken = 0
    for attr in wanted:
        if taken >= ATTRIBUTE_BUDGET:
            break
        if attr not in s and add(attr):
            taken += 1

    # Opposite heads: nouns and verbs whose lemmas are antonyms, both used.
    pairs = antonym_pairs(wn, lambda syn: syn.pos in "nv")
    pairs.sort(key=lambda p: (-(min(counts[p[0]], counts[p[1]])), p))
    taken = 0
    for a, b in pairs:
        if taken + 2 > HEAD_PAIR_BUDGET:
            break
        if not counts[a] or not counts[b]:
            continue
        new = (a not in s) + (b not in s)
        if namer.english(a) is None and a not in s or namer.english(b) is None and b not in s:
            continue
        if add(a) and add(b):
            taken += new
            s.head_pairs += [(s.name(a), s.name(b)), (s.name(b), s.name(a))]

    # Wholes with many parts, and the things made of many materials.
    for symbol, budget in ((wordnet.PART_HOLONYM, WHOLE_BUDGET),
                           (wordnet.SUBSTANCE_HOLONYM, MATERIAL_WHOLE_BUDGET)):
        wholes = collections.Counter()
        for key, n in counts.items():
            if key[0] == "n":
                for whole in wn.synsets[key].targets(symbol):
                    wholes[whole] += n
        taken = 0
        for whole, _ in sorted(wholes.items(), key=lambda kv: (-kv[1], kv[0])):
            if taken >= budget:
                break
            if whole not in s and add(whole):
                taken += 1

    # Topic domains of many senses.
    domains = collections.Counter()
    for key, n in counts.items():
        for domain in wn.synsets[key].targets(wordnet.DOMAIN_TOPIC):
            domains[domain] += n
    for domain, _ in sorted(domains.items(), key=lambda kv: (-kv[1], kv[0])):
        if len(s.domains) >= DOMAIN_BUDGET:
            break
        if domain[0] == "n" and add(domain):
            s.domains.append(domain)

    # The rest: first the synsets with the most records at or below them, so the hierarchy
    # has its main branches; then the concepts most senses mean, so common words (eat, sleep,
    # dog) have a head of their own rather than a distant ancestor.
    def fill(ranking, until):
        for key, _ in sorted(ranking.items(), key=lambda kv: (-kv[1], kv[0])):
            if len(s.by_key) + len(s.special) >= until:
                break
            add(key)

    left = SEMEME_COUNT - len(s.by_key) - len(s.special)
    fill(subtree, SEMEME_COUNT - int(left * OWN_SHARE))
    fill(used, SEMEME_COUNT)
    fill(subtree, SEMEME_COUNT)
    return s
