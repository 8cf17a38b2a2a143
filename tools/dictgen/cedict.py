"""Reader of the CC-CEDICT data as the cc-cedict package ships it, and its English glosses."""

import json
import re
import unicodedata

# data/all.js: `export default {"all": [...], "variantLookup": [...], "classifierLookup": [...]}`,
# an entry being [traditional, simplified, pinyin, gloss or [glosses], [variant ids],
# [classifier ids]] and a classifier [traditional, simplified, pinyin].
_EXPORT = "export default"


class Entry:
    __slots__ = ("traditional", "simplified", "pinyin", "senses", "classifiers", "order")

    def __init__(self, traditional, simplified, pinyin, senses, classifiers, order):
        self.traditional = traditional
        self.simplified = simplified
        self.pinyin = pinyin
        self.senses = senses  # the glosses, one per sense ("/" in the dictionary's own form)
        self.classifiers = classifiers  # simplified measure words, such as 辆
        self.order = order  # position in the dictionary


def parse_all_js(text):
    body = text.strip()
    if body.startswith(_EXPORT):
        body = body[len(_EXPORT):]
    data = json.loads(body.rstrip().rstrip(";"))
    classifiers = data.get("classifierLookup", [])
    entries = []
    for order, row in enumerate(data["all"]):
        glosses = row[3] if isinstance(row[3], list) else [row[3]]
        measure = [classifiers[i][1] for i in row[5] if 0 <= i < len(classifiers)]
        entries.append(Entry(row[0], row[1], row[2], list(glosses), measure, order))
    return entries


# Glosses that are no sense of their own: cross references, names of characters, surnames.
_SKIP = re.compile(
    r"^(\(.*?\)\s*)*(surname\b|(\w+\s)*variant of\b|(see|also|cf\.?|same as)\b|abbr\b|abbr\."
    r"|used in\b|used for\b|classifier\b|kangxi radical|radical\b|lit\.|literally\b|pr\.|"
    r"taiwan pr|also pr|also written|erhua\b|onom\b|onomat|interj|particle\b|grammatical\b"
    r"|euphemism for|name of\b|character (used|for|in)\b|\w+ form of\b|sound of\b|phonetic\b|"
    r"translit|rhyme\b|\(used)",
    re.IGNORECASE)
_HAN = re.compile(r"[\u2e80-\u9fff\uf900-\ufaff\U00020000-\U0002ffff]")
_REFERENCE = re.compile(r"\S*[\u2e80-\u9fff\uf900-\ufaff]\S*(\[[^\]]*\])?")
_BRACKETS = re.compile(r"\[[^\]]*\]")
_LEADING = re.compile(r"^(fig\.|esp\.|usu\.|in \w+,|\(\w+\))\s*", re.IGNORECASE)
_ARTICLE = re.compile(r"^(a|an|the)\s+", re.IGNORECASE)
# English words of grammar, which WordNet lacks or holds only as abbreviations (IT, US).
FUNCTION_WORDS = frozenset(
    "it its he him his she her hers we us our they them their me my mine you your yours this "
    "that these those who whom whose what which where when why how and or but if so as at by "
    "in on of to up no not yes oh ah eh all any each some one two am is are was were be".split())
_PLAIN = re.compile(r"^[A-Za-z][A-Za-z0-9'\- .]*$")


def drop_parentheses(text):
    """Text without its parenthesised parts, nested ones included."""
    out, depth = [], 0
    for ch in text:
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth = max(depth - 1, 0)
        elif depth == 0:
            out.append(ch)
    return "".join(out)


def ascii_text(text):
    """Accents dropped (Zürich -> Zurich); None when other characters remain."""
    plain = unicodedata.normalize("NFKD", text).encode("ascii", "ignore").decode("ascii")
    decomposed = unicodedata.normalize("NFKD", text)
    if any(ord(c) >= 128 and not unicodedata.combining(c) for c in decomposed):
        return None
    return plain


class Gloss:
    """One sense's gloss read for mapping: English alternatives, verb or not."""

    __slots__ = ("text", "alternatives", "verb", "notes")

    def __init__(self, text, alternatives, verb, notes):
        self.text = text  # the gloss as the dictionary gives it
        self.alternatives = alternatives  # cleaned English phrases, best first
        self.verb = verb  # the gloss reads "to ..."
        self.notes = notes  # the parenthesised remarks, lower case, such as "idiom"


def read_gloss(text):
    """The usable English of a gloss, or None for a cross reference or a name of a character."""
    if _SKIP.search(text.strip()):
        return None
    notes = [n.strip().lower() for n in re.findall(r"\(([^()]*)\)", text)]
    plain = drop_parentheses(_BRACKETS.sub("", _REFERENCE.sub("", text)))
    alternatives, verbs = [], 0
    for part in plain.split(";"):
        part = " ".join(part.split()).strip(" ,.:!?")
        part = _LEADING.sub("", part)
        if part.lower().startswith("to "):
            verbs += 1
            part = part[3:]
        part = _ARTICLE.sub("", part).strip(" ,.")
        if part.lower().endswith(" etc"):
            part = part[:-4]
        part = ascii_text(part)
        if not part or len(part) < 2 or _HAN.search(part) or not _PLAIN.match(part):
            continue  # a single letter ("I") is no word to look up
        if part.lower() in FUNCTION_WORDS:
            continue  # "it" is no information technology
        if len(part.split()) > 6 or len(part) > 48:
            continue
        if part not in alternatives:
            alternatives.append(part)
    if not alternatives:
        return None
    return Gloss(text, alternatives, verbs > 0, notes)


def usable_word(word):
    """A Chinese headword the dictionary can hold: Chinese characters, letters, digits, "·"."""
    if not word or not _HAN.search(word):
        return False
    return all(_HAN.match(c) or c.isascii() and c.isalnum() or c == "·" for c in word)
