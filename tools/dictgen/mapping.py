"""Choosing the WordNet synset that a CC-CEDICT sense means."""

import math
import re

# Parts of speech a gloss may take: "to ..." is a verb, anything else a noun, adjective or
# adverb (in that order when the evidence is even).
VERB_POS = ("v",)
OTHER_POS = ("n", "a", "r")

_WORD = re.compile(r"[a-z]+")
# Verbs that say little without their object: "to have a facial" is about the facial.
LIGHT_VERBS = frozenset("have make take get give do be let go come put set keep".split())
_DETERMINERS = frozenset("a an the one's sb's sb sth some".split())
# Words that end the head of a noun phrase: "project for residents", "style of study".
_CLAUSE_WORDS = frozenset(
    "of for with from by in on at that which who whose to and or as used made".split())
_STOP = frozenset(
    "a an the of to in on at for by with from and or as is be sb sth one's someone something "
    "etc its it that this".split())


def base_forms(word, pos):
    """The word and the dictionary forms it may be inflected from (cars -> car)."""
    forms = [word]
    if pos == "n":
        for suffix, repl in (("ies", "y"), ("ses", "s"), ("xes", "x"), ("ches", "ch"),
                             ("shes", "sh"), ("men", "man"), ("s", "")):
            if word.endswith(suffix) and len(word) > len(suffix) + 1:
                forms.append(word[: -len(suffix)] + repl)
    elif pos == "v":
        for suffix, repl in (("ies", "y"), ("es", ""), ("s", ""), ("ing", ""), ("ing", "e"),
                             ("ed", ""), ("ed", "e"), ("en", ""), ("n", "")):
            if word.endswith(suffix) and len(word) > len(suffix) + 1:
                forms.append(word[: -len(suffix)] + repl)
        if len(word) > 5 and word.endswith("ing") and word[-4] == word[-5]:
            forms.append(word[:-4])  # running -> run
    return forms


def lookup(wn, phrase, pos):
    """Synset keys of a phrase in one part of speech, trying its base forms."""
    words = phrase.split()
    head = words[-1].lower()
    for form in base_forms(head, pos):
        keys = wn.lookup(pos, " ".join(words[:-1] + [form]))
        if keys:
            return keys, " ".join(words[:-1] + [form])
    return [], None


def content_words(texts):
    out = set()
    for text in texts:
        out.update(w for w in _WORD.findall(text.lower()) if w not in _STOP)
    return out


class Meaning:
    """The synset chosen for a sense, and how it was found."""

    __slots__ = ("key", "lemma", "english", "exact")

    def __init__(self, key, lemma, english, exact):
        self.key = key
        self.lemma = lemma  # the WordNet lemma looked up
        self.english = english  # the gloss alternative it came from (the record's W_E)
        self.exact = exact  # the whole alternative is a WordNet lemma (not only its head)


def phrase_heads(phrase, verb):
    """Shorter phrases that carry the meaning of a longer one, best first, each with the
    parts of speech to look it up in (None: those of the gloss).

    A verb phrase keeps its verb ("put money into" -> "put money", "put"); a noun phrase
    keeps its head ("fuel nozzle" -> "nozzle", "king of Qin" -> "king")."""
    words = phrase.split()
    out = []
    if verb:
        if len(words) > 1 and words[0].lower() in LIGHT_VERBS:
            rest = words[1:]
            while rest and rest[0].lower() in _DETERMINERS:
                rest = rest[1:]
            if rest:
                # "have a facial": the facial; "do a good job": the job
                out.append((OTHER_POS, " ".join(rest)))
                out.extend((OTHER_POS, h) for _, h in phrase_heads(" ".join(rest), False))
        for n in range(len(words) - 1, 0, -1):
            out.append((VERB_POS, " ".join(words[:n])))
        return out
    for i, word in enumerate(words[1:], 1):
        if word.lower() in _CLAUSE_WORDS or word.endswith("ed") and i > 1:
            words = words[:i]  # "illness caused by worry": the illness
            out.append((None, " ".join(words)))
            break
    for n in range(1, len(words)):
        out.append((None, " ".join(words[n:])))
    return out


# The last character of many Chinese words names their kind: 鲤鱼 is a fish, 医生 a person.
KIND_CHARACTERS = {
    "鱼": "fish", "鸟": "bird", "虫": "insect worm", "树": "tree", "花": "flower",
    "草": "herb grass", "病": "disease illness disorder", "症": "disease illness disorder",
    "炎": "inflammation disease", "者": "person", "员": "person", "师": "person",
    "家": "person", "手": "person", "匠": "person", "士": "person", "机": "device machine",
    "器": "device instrument container", "仪": "device instrument", "车": "vehicle",
    "船": "vessel ship", "舰": "warship ship", "药": "drug medicine", "山": "mountain hill",
    "峰": "mountain", "河": "river stream", "江": "river", "湖": "lake", "省": "region",
    "市": "city municipality", "县": "region district", "国": "country state", "城": "city",
    "馆": "building establishment", "院": "building establishment institution",
    "店": "shop establishment", "厂": "factory plant", "室": "room", "楼": "building",
    "菌": "bacteria fungus", "酸": "acid", "石": "rock stone mineral", "岩": "rock",
    "布": "fabric", "酒": "beverage alcohol", "茶": "beverage", "肉": "meat", "果": "fruit",
    "服": "clothing garment", "衣": "clothing garment", "鞋": "footwear shoe",
    "帽": "headdress hat", "族": "people group", "语": "language", "节": "day holiday",
    "法": "method law", "学": "discipline science", "剂": "agent compound drug",
    "素": "compound substance", "针": "needle", "刀": "knife tool", "门": "door gate",
    "行": "institution firm business", "簧": "device", "季": "season",
}


def kind_names(word):
    names = KIND_CHARACTERS.get(word[-1:], "")
    return frozenset(names.split())


def in_kind(wn, key, kinds):
    for up in wn.chain(key)[1:]:
        if any(w.lower() in kinds for w in wn.synsets[up].words):
            return True
    return False


class Translations:
    """English word -> the characters of the Chinese words it translates: the Chinese side of
    WordNet's lemmas, built from (Chinese word, Gloss) pairs."""

    def __init__(self, pairs):
        self.characters = {}
        for word, gloss in pairs:
            for alternative in gloss.alternatives:
                self.characters.setdefault(alternative.lower(), set()).update(word)
        self._evidence = {}

    def evidence(self, wn, key, lemma):
        """Characters of the translations of a synset's other lemmas and of its hypernym's."""
        cached = self._evidence.get((key, lemma))
        if cached is not None:
            return cached
        synset = wn.synsets[key]
        others = [w for w in synset.words if w.lower() != lemma.lower()]
        for up in wn.hypernyms(synset)[:1]:
            others += wn.synsets[up].words
        found = set()
        for other in others:
            found |= self.characters.get(other.lower().replace("_", " "), set())
        self._evidence[(key, lemma)] = found
        return found


def shared_characters(wn, key, lemma, word, translations):
    """How many characters of the Chinese word the synset's translations hold: 植物 shares
    its characters with the words for flora, not with those for a factory."""
    if not translations or not word:
        return 0
    return len(set(word) & translations.evidence(wn, key, lemma))


def score(wn, key, lemma, rank, context, proper, kinds=frozenset(), word="",
          translations=None):
    synset = wn.synsets[key]
    names = set()
    for w in synset.words:
        names.update(w.lower().split("_"))
    for up in wn.hypernyms(synset)[:2]:
        for w in wn.synsets[up].words:
            names.update(w.lower().split("_"))
    gloss_words = content_words([synset.gloss])
    overlap = len(context & names) + 0.5 * len(context & gloss_words)
    value = 3.0 * overlap + math.log2(1 + wn.tag_count(lemma, key)) - 0.15 * rank
    capitalised = any(w[:1].isupper() for w in synset.words
                      if w.lower().replace("_", " ") == lemma.lower().replace("_", " "))
    if proper != capitalised:
        value -= 4.0  # "China" is the country, "china" the porcelain
    if kinds and synset.pos == "n" and in_kind(wn, key, kinds):
        value += 4.0
    value += 1.5 * min(shared_characters(wn, key, lemma, word, translations), 2)
    return value


def choose(wn, gloss, context_texts, word="", translations=None):
    """The best Meaning for a Gloss, or None when no alternative names a WordNet lemma.

    context_texts: the other glosses of the same headword, whose words favour the synsets
    that share them."""
    poses = VERB_POS if gloss.verb else OTHER_POS
    kinds = kind_names(word)
    best = None
    for exact in (True, False):
        for alternative in gloss.alternatives:
            own = content_words([alternative])
            context = content_words(list(context_texts) + gloss.alternatives + gloss.notes) - own
            phrases = [(None, alternative)] if exact else phrase_heads(alternative, gloss.verb)
            proper = alternative[:1].isupper()
            for only, phrase in phrases:
                for pos in only or poses:
                    keys, lemma = lookup(wn, phrase, pos)
                    for rank, key in enumerate(keys):
                        value = score(wn, key, lemma, rank, context, proper, kinds, word,
                                      translations)
                        if best is None or value > best[0]:
                            best = (value, Meaning(key, lemma, alternative, exact))
                if best is not None:
                    return best[1]
    return None
