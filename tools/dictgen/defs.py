"""Definitions (DEF texts) built from WordNet for a synset, over the chosen sememes.

A DEF is a list of items "role=" + mark + sememe, the first one the head. The shapes the
searches look for:
  part|部件,%WHOLE,...            a part of WHOLE          (parts of WHOLE)
  material|材料,?WHOLE,...        a substance WHOLE is of  (materials of WHOLE)
  attribute|属性,...,&BEARER      an attribute of BEARER   (attributes of BEARER)
  human|人,*EVENT,...             who does EVENT           (agents of EVENT; also the four
                                                           other kinds of group)
  tool|用具,*EVENT,...            what EVENT is done with  (tools of EVENT)
  room|房间,@EVENT,...            where EVENT is done      (places; also InstitutePlace,
                                                           place, building, house, facilities)
  time|时间,@EVENT,...            when EVENT is done       (times of EVENT)
  aValue|属性值,ATTRIBUTE,VALUE[,desired|良]   a value     (opposite values of VALUE)
"""

import re

import mapping
import sememes
import wordnet

MAX_ITEMS = 15

# Verbs too general to say what a place or a time is for.
_GENERAL_VERBS = frozenset(
    "be have do make take get give go come put set keep use hold provide serve locate find "
    "include contain consist carry people house equip design intend show bring leave let "
    "become seem call know see say mark like form stand lie sit cover relate concern".split())
_CLAUSE_TRIGGERS = frozenset("where when whom which".split())
_WORD = re.compile(r"[a-z]+")
_AGENT_SUFFIXES = ("er", "or", "ist", "ant", "ent", "ian", "eer", "man", "ar")


class DefBuilder:
    def __init__(self, wn, s):
        self.wn = wn
        self.s = s
        self.key_of = {key: name for name, key in sememes.KEY_SYNSETS.items()}
        self._head = {}
        self.paired_heads = {a for a, _ in s.head_pairs}

    # -- heads ---------------------------------------------------------------------------

    def head(self, key):
        """The sememe of the nearest synset at or above key that is a sememe."""
        if key in self._head:
            return self._head[key]
        name = None
        for up in self.wn.chain(key):
            name = self.s.name(up)
            if name:
                break
        if name is None and key[0] == "v":
            name = sememes.EVENT
        self._head[key] = name
        return name

    def key_class(self, key):
        """The nearest key sememe above a noun: human|人, tool|用具, room|房间 and so on."""
        for up in self.wn.chain(key):
            if up in self.key_of:
                return self.key_of[up]
        return None

    def under(self, key, *ancestors):
        chain = self.wn.chain(key)
        return any(a in chain for a in ancestors)

    # -- links ---------------------------------------------------------------------------

    def derived_verb(self, key, agentive=False):
        """The event a noun is derived from (teacher -> teach, saw -> saw). An agentive noun
        is the verb's stem and a suffix of the doer: "person" is no doer of "personify"."""
        synset = self.wn.synsets[key]
        for p in synset.pointers:
            if p.symbol != wordnet.DERIVATION or p.target[0] != "v":
                continue
            if not agentive:
                return p.target
            noun = synset.words[p.source_word - 1].lower() if p.source_word else ""
            verb = self.wn.synsets[p.target].words[p.target_word - 1].lower() \
                if p.target_word else ""
            stem = verb[:-1] if verb.endswith("e") else verb
            if len(stem) >= 3 and noun.startswith(stem) and noun.endswith(_AGENT_SUFFIXES):
                return p.target
        return None

    def gloss_verb(self, key):
        """The event a place or time is for, from its gloss: "a room used for sleeping", "a
        workplace where baked goods are produced", "the time when people eat"."""
        words = _WORD.findall(self.wn.synsets[key].gloss.lower())
        for i, word in enumerate(words):
            if word == "for" and i + 1 < len(words) and words[i + 1].endswith("ing"):
                verb = self.verb_of(words[i + 1], strict=False)
                if verb is not None:
                    return verb
            if word in _CLAUSE_TRIGGERS:
                for later in words[i + 1:i + 7]:
                    verb = self.verb_of(later, strict=True)
                    if verb is not None:
                        return verb
        return None

    def verb_of(self, word, strict):
        """The first verb synset of an inflected word; strict: only when the word is rather a
        verb than a noun ("people" is a noun)."""
        for form in mapping.base_forms(word, "v")[1:] + [word]:
            if form in _GENERAL_VERBS:
                return None
            verbs = self.wn.lookup("v", form)
            if not verbs:
                continue
            nouns = self.wn.lookup("n", form)
            if strict and nouns and not word.endswith(("ed", "en")) and self.wn.tag_count(
                    form, verbs[0]) <= self.wn.tag_count(form, nouns[0]):
                return None
            return verbs[0]
        return None

    def event(self, key):
        verb = self.derived_verb(key)
        if verb is None or self.head(verb) == sememes.EVENT:
            verb = self.gloss_verb(key)
        if verb is None or self.head(verb) == sememes.EVENT:
            return None  # an event as general as "event" says nothing
        return verb

    def bearer(self, key):
        """What an attribute belongs to: a person's traits, or the thing its gloss names."""
        if self.under(key, sememes.TRAIT, sememes.HUMAN_NATURE, sememes.CHARACTER,
                      sememes.PERSONALITY):
            return "human|人"
        words = _WORD.findall(self.wn.synsets[key].gloss.lower())
        for i, word in enumerate(words[:-1]):
            if word != "of":
                continue
            for noun in words[i + 1:i + 3]:
                if noun in ("a", "an", "the", "something", "someone"):
                    continue
                keys = self.wn.lookup("n", noun) or self.wn.lookup("n", noun.rstrip("s"))
                if keys and self.under(keys[0], sememes.PHYSICAL) and not self.under(
                        keys[0], sememes.ATTRIBUTE):
                    return self.head(keys[0])
                break
        return None

    # -- DEFs ----------------------------------------------------------------------------

    def paired(self, name):
        return name in self.paired_heads

    def build(self, key):
        """The DEF items of a synset, as texts ("%car|汽车")."""
        pos = key[0]
        if pos == "n":
            items = self.noun(key)
        elif pos == "v":
            items = [self.head(key)] + self.domain(key)
        elif pos == "a":
            items = self.adjective(key)
        else:
            items = self.adverb(key)
        out = []
        seen = set()
        for item in items:
            if item is None:
                continue
            sememe = item.split("=")[-1].lstrip("%?&*@")
            if sememe in seen:
                continue  # one item per sememe: a DEF never repeats a sememe
            seen.add(sememe)
            out.append(item)
        return out[:MAX_ITEMS]

    def domain(self, key):
        for domain in self.wn.synsets[key].targets(wordnet.DOMAIN_TOPIC):
            if domain in self.s.domains:
                return ["domain=" + self.s.name(domain)]
        return []

    def noun(self, key):
        synset = self.wn.synsets[key]
        own = self.head(key)
        extra = self.domain(key)
        cls = self.key_class(key)
        # A place or a time for an event says so first, even when it is part of a whole.
        if cls in sememes.PLACE_KEYS or cls == "time|时间":
            verb = self.event(key)
            if verb is not None:
                return [cls, "@" + self.head(verb), own] + extra
        wholes = [self.head(w) for w in synset.targets(wordnet.PART_HOLONYM)]
        wholes = [w for w in wholes if w and w != own and w != "part|部件"]
        if wholes:
            return ["part|部件"] + ["%" + w for w in wholes[:3]] + [own] + extra
        made = [self.head(w) for w in synset.targets(wordnet.SUBSTANCE_HOLONYM)]
        made = [w for w in made if w and w != own and w != "material|材料"]
        if made:
            return ["material|材料", "?" + made[0], own] + extra
        if self.under(key, sememes.ATTRIBUTE) and not self.under(
                key, sememes.STATE, sememes.TIME_ATTRIBUTE, sememes.SPACE):
            bearer = self.bearer(key)
            return ["attribute|属性", own] + (["&" + bearer] if bearer else []) + extra
        if self.paired(own) and cls:
            # The counterpart search replaces the first item: husband|夫 comes first so that
            # wife|妻 can take its place.
            return [own, cls] + extra
        if cls in sememes.AGENT_KEYS or cls == "tool|用具":
            verb = self.derived_verb(key, agentive=cls != "tool|用具")
            if verb is not None and self.head(verb) == sememes.EVENT:
                verb = None  # an event as general as "event" says nothing
            return [cls] + (["*" + self.head(verb)] if verb else []) + [own] + extra
        if self.under(key, sememes.IMPLEMENT, sememes.DEVICE, sememes.INSTRUMENT):
            verb = self.derived_verb(key)
            if verb is not None and self.head(verb) != sememes.EVENT:
                return ["tool|用具", "*" + self.head(verb), own] + extra
        if cls in sememes.PLACE_KEYS or cls in ("time|时间", "material|材料"):
            return [cls, own] + extra
        return [own] + extra

    def adjective(self, key):
        head = sememes.value_head(self.wn, key)
        value = self.s.name(head)
        attributes = [self.head(a) for a in self.wn.synsets[head].targets(wordnet.ATTRIBUTE)]
        # Without an attribute of its own, the noun the adjective is derived with may be one
        # ("happy" and "happiness").
        for k in (key, head):
            attributes += [self.head(n) for n in self.wn.synsets[k].targets(wordnet.DERIVATION)
                           if n[0] == "n" and self.under(n, sememes.ATTRIBUTE)]
        attribute = next((a for a in attributes if a and a != "attribute|属性"), None)
        if value:
            items = [sememes.AVALUE, attribute or "attribute|属性", value]
            if value in self.s.polarity:
                items.append(self.s.polarity[value])
            return items
        if attribute:
            return [sememes.AVALUE, attribute]
        for related in self.wn.synsets[key].targets("\\", "<"):
            if related[0] in "nv" and self.head(related):
                return [sememes.AVALUE, "concerning=" + self.head(related)]
        return [sememes.AVALUE]

    def adverb(self, key):
        related = self.wn.synsets[key].targets("\\")
        if related and related[0][0] == "a":
            return self.adjective(related[0])
        return [self.s.name(sememes.MANNER)]
