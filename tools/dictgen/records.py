"""Records from CC-CEDICT senses: mapping each sense to WordNet, fields, limits."""

import collections
import math
import re

import cedict
import mapping
import names

GRAMMAR = {"n": "N", "v": "V", "a": "ADJ", "s": "ADJ", "r": "ADV"}
MAX_PAIR_RECORDS = 65535  # records one pair of sememe and role, or one character, can index
MAX_EXAMPLE = 60  # bytes of an English example


class Sense:
    __slots__ = ("entry", "gloss", "meaning")

    def __init__(self, entry, gloss, meaning):
        self.entry = entry
        self.gloss = gloss
        self.meaning = meaning


class Record:
    __slots__ = ("wc", "gc", "ec", "we", "ge", "ee", "items", "key", "score")

    def __init__(self, wc, gc, ec, we, ge, ee, items, key, score):
        self.wc, self.gc, self.ec = wc, gc, ec
        self.we, self.ge, self.ee = we, ge, ee
        self.items = items  # DEF items as text, the head first
        self.key = key  # the synset
        self.score = score  # how common the sense is; the sample takes the common ones first

    @property
    def definition(self):
        return ",".join(self.items)

    def fields(self):
        return (self.wc, self.gc, self.ec, self.we, self.ge, self.ee)

    def sort_key(self):
        # The library's record order: W_C, then DEF, then W_E, as GBK bytes.
        return (self.wc.encode("gbk"), self.definition.encode("gbk"), self.we.encode("gbk"))


def map_senses(wn, entries, progress=None):
    """Every sense of a usable headword that means a WordNet synset, and counts of the rest."""
    senses, skipped = [], collections.Counter()
    glosses = [[cedict.read_gloss(text) for text in entry.senses] for entry in entries]
    translations = mapping.Translations(
        (entry.simplified, g) for entry, gs in zip(entries, glosses) for g in gs if g)
    for n, entry in enumerate(entries):
        if progress and n % 20000 == 0:
            progress(n, len(entries))
        if not cedict.usable_word(entry.simplified) or not names.is_gbk(entry.simplified):
            skipped["headword not Chinese or not GBK"] += len(entry.senses)
            continue
        for i, gloss in enumerate(glosses[n]):
            if gloss is None:
                skipped["no English sense (reference, surname, name of a character)"] += 1
                continue
            others = entry.senses[:i] + entry.senses[i + 1:]
            meaning = mapping.choose(wn, gloss, others, entry.simplified, translations)
            if meaning is None:
                skipped["no WordNet synset"] += 1
                continue
            senses.append(Sense(entry, gloss, meaning))
    return senses, skipped


def word_counts(entries):
    """How many headwords hold each word of up to four characters: common words are parts
    of many compounds, so the count says how well known a word is."""
    counts = collections.Counter()
    for entry in entries:
        word = entry.simplified
        counts.update({word[i:j] for i in range(len(word))
                       for j in range(i + 1, min(i + 4, len(word)) + 1)})
    return counts


def chinese_words(wn, senses, counts):
    """For each synset, the Chinese words that mean it, the best names first: a word whose
    gloss is a lemma of the synset, its first sense, well known, of one or two characters."""
    found = collections.defaultdict(dict)
    for sense in senses:
        m = sense.meaning
        word = sense.entry.simplified
        if not m.exact or not names.chinese_name_ok(word) or len(word) > 4:
            continue
        lemmas = {w.lower().replace("_", " ") for w in wn.synsets[m.key].words}
        # A single character is often a part of many words without being the word for the
        # concept, so its count is capped and its length costs a little.
        value = (3.0 * (m.english.lower() in lemmas)
                 + 3.0 * (sense.entry.senses[0] == sense.gloss.text)
                 + 1.0 * (sense.gloss.alternatives[0] == m.english)
                 - 2.0 * bool(sense.gloss.notes)  # "object (grammar)" names no object
                 + min(math.log2(1 + counts[word]), 6.0) - (2.5 if len(word) == 1 else 0)
                 - 1.5 * max(0, len(word) - 2))
        if value > found[m.key].get(word, (-1e9,))[0]:
            found[m.key][word] = (value, sense.entry.order)
    return {k: [w for w, _ in sorted(v.items(), key=lambda kv: (-kv[1][0], kv[1][1]))]
            for k, v in found.items()}


def usage(wn, senses):
    """How much each synset's senses are used: one for a sense, more for a common one."""
    weights = collections.Counter()
    for sense in senses:
        m = sense.meaning
        weights[m.key] += 1 + math.log2(1 + wn.tag_count(m.lemma, m.key))
    return weights


def example(wn, key, english):
    """A WordNet example of the synset that uses the English word, the word written "~"."""
    pattern = re.compile(r"\b" + re.escape(english) + r"\b", re.IGNORECASE)
    for text in wn.synsets[key].examples:
        text = " ".join(text.split())
        if len(text) > MAX_EXAMPLE or not text.isascii() or not pattern.search(text):
            continue
        return pattern.sub("~", text, count=1)
    return ""


def build(wn, senses, builder, counts, progress=None):
    """Records for the mapped senses, within the format's limits; and counts of what was left."""
    records, skipped = [], collections.Counter()
    seen = set()
    pair_counts = collections.Counter()
    char_counts = collections.Counter()
    for n, sense in enumerate(senses):
        if progress and n % 20000 == 0:
            progress(n, len(senses))
        m, entry = sense.meaning, sense.entry
        items = builder.build(m.key)
        if not items or any(i is None for i in items):
            skipped["no definition"] += 1
            continue
        grammar = "V" if sense.gloss.verb else GRAMMAR[wn.synsets[m.key].pos]
        classifiers = ",".join("一" + c + "~" for c in entry.classifiers[:3])
        ec = classifiers if grammar == "N" and names.is_gbk(classifiers) else ""
        ee = example(wn, m.key, m.english)
        fields = [entry.simplified, grammar, ec, m.english, grammar, ee]
        # Common senses of common words: the English sense's count in WordNet's tagged texts,
        # and how many Chinese words hold the headword.
        score = (math.log2(1 + wn.tag_count(m.lemma, m.key)) + (1 if m.exact else 0)
                 + min(math.log2(1 + counts[entry.simplified]), 8.0))
        record = Record(*fields, items, m.key, score)
        identity = (record.wc, record.we, record.definition)
        if identity in seen:
            skipped["the same record as another sense"] += 1
            continue
        size = names.record_bytes(record.fields(), len(items))
        for trimmed in ("ee", "ec"):
            if size is not None and size > names.RECORD_BYTES:
                setattr(record, trimmed, "")
                size = names.record_bytes(record.fields(), len(items))
        if size is None:
            skipped["text GBK cannot hold"] += 1
            continue
        if size > names.RECORD_BYTES:
            skipped["longer than a record holds"] += 1
            continue
        pairs = [item_pair(i) for i in items]
        chars = set(record.wc)
        if any(pair_counts[p] >= MAX_PAIR_RECORDS for p in pairs) or any(
                char_counts[c] >= MAX_PAIR_RECORDS for c in chars):
            skipped["over 65,535 records of one sememe and role or one character"] += 1
            continue
        pair_counts.update(pairs)
        char_counts.update(chars)
        seen.add(identity)
        records.append(record)
    records.sort(key=Record.sort_key)
    return records, skipped


def item_pair(item):
    """The (sememe, role) pair a DEF item is indexed under."""
    role, _, rest = item.rpartition("=")
    return rest.lstrip("%?&*@^#$!~+"), role
