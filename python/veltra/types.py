"""The values the binding hands out: enums for the library's codes, and immutable results."""

from __future__ import annotations

import enum
from dataclasses import dataclass, field
from typing import NamedTuple

__all__ = [
    "Mode",
    "Relation",
    "DefSearch",
    "Language",
    "Selector",
    "Stat",
    "DrawCode",
    "DefItem",
    "Record",
    "Group",
    "TreeNode",
    "Stats",
]


class Mode(enum.IntEnum):
    """How Dictionary.search matches a word (VSearchWord modes)."""

    CHINESE_PREFIX = 0x1001  # W_C begins with the word
    CHINESE_SUFFIX = 0x1002  # the word's first occurrence ends W_C
    CHINESE_CONTAINS = 0x1003  # W_C contains the word
    CHINESE_EXACT = 0x1004  # W_C equals the word
    ENGLISH_PREFIX = 0x1101  # W_E begins with the word, then a separator or its end
    ENGLISH_WORD = 0x1103  # the word's first occurrence in W_E stands between separators
    ENGLISH_EXACT = 0x1104  # W_E equals the word
    SEMEME = 0x1010  # the word is a sememe name: records whose DEF holds it without a role


class Relation(enum.IntEnum):
    """What Dictionary.related looks for (VSearchRelative modes)."""

    PARTS = 0x3001
    ATTRIBUTES = 0x3002
    MATERIALS = 0x3003
    AGENTS = 0x3004  # humans, organizations, institutions, armies, communities
    TOOLS = 0x3006
    PLACES = 0x3007
    TIMES = 0x3008


class DefSearch(enum.IntEnum):
    """The three DEF searches (VSearchDEF modes) behind synonyms, antonyms and converse."""

    SAME = 0x2001
    OPPOSITE_VALUE = 0x2002
    COUNTERPART_HEAD = 0x2003


class Language(enum.IntEnum):
    """Which word of a record a lookup matches: W_C or W_E."""

    CHINESE = 0
    ENGLISH = 0x100


class Selector(enum.IntEnum):
    """What Dictionary.item reads of a record (VGetItem selectors)."""

    RECORD = 0
    RECORD_BACKWARD = 255
    NO = 1
    W_C = 2
    W_E = 16
    DEF = 128


class Stat(enum.IntEnum):
    """The counts of VStatItemCount."""

    CHINESE_WORDS = 0x4001
    ENGLISH_WORDS = 0x4002
    CHINESE_WORD_DEFS = 0x4003
    ENGLISH_WORD_DEFS = 0x4004


class DrawCode(enum.IntEnum):
    """How Dictionary.draw marks a node: with a later sibling, or the last of its siblings."""

    HAS_SIBLING = 192
    LAST_SIBLING = 184


class DefItem(NamedTuple):
    """One item of a DEF: role ("" for none), symbol ("", "#", "^", "^%", ...), sememe.

    The sememe is a full name such as "human|人", or "<>" for the placeholder after a role.
    """

    role: str
    symbol: str
    sememe: str


FIELDS = ("w_c", "g_c", "e_c", "w_e", "g_e", "e_e", "def_text")


@dataclass(frozen=True)
class Record:
    """A snapshot of one record's fields, as they were when it was read.

    id is the record's id at that time. Ids change at every commit, so a Dictionary refuses a
    Record read before its last commit (StaleRecordError); find it again with same_record().
    items holds the DEF's items, read as the library reads them: braces left out, and from
    the last comma before the first "(" on, the text is an extra note, not items.
    """

    id: int
    w_c: str
    g_c: str
    e_c: str
    w_e: str
    g_e: str
    e_e: str
    def_text: str
    items: tuple[DefItem, ...] = field(default=(), repr=False)
    generation: int = field(default=0, repr=False, compare=False)

    @property
    def head(self) -> str:
        """The sememe of the DEF's first item ("" when the DEF has none)."""
        return self.items[0].sememe if self.items else ""

    def fields(self) -> dict[str, str]:
        """The seven text fields by name, as append() and modify() take them."""
        return {name: getattr(self, name) for name in FIELDS}


@dataclass(frozen=True)
class Group:
    """One result group of a DEF or relative search: the word's record and what it found."""

    source: Record
    records: tuple[Record, ...]


class TreeNode(NamedTuple):
    """A node of an ontology tree: its depth (0 for a root) and its name."""

    depth: int
    name: str


class Stats(NamedTuple):
    """Counts over the whole dictionary."""

    records: int
    chinese_words: int  # distinct W_C
    english_words: int  # distinct W_E
    chinese_word_defs: int  # distinct pairs of W_C and DEF
    english_word_defs: int  # distinct pairs of W_E and DEF
