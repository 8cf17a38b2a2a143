"""Sememe names ("english|中文") and the byte limits of the dictionary's text, in GBK."""

import re

SEMEME_BYTES = 35  # a sememe name line of the name table
ROLE_BYTES = 19
RECORD_BYTES = 255  # a packed record: its 11-byte head, six texts and the encoded DEF
RECORD_HEAD = 11

_HAN_ONLY = re.compile(r"^[\u4e00-\u9fff]+$")
_PARTS = re.compile(r"[A-Za-z]+")


def gbk_length(text):
    """Bytes of text in GBK, or None when GBK cannot hold it."""
    try:
        return len(text.encode("gbk"))
    except UnicodeEncodeError:
        return None


def is_gbk(text):
    return gbk_length(text) is not None


def chinese_name_ok(text):
    """A sememe's Chinese part: Chinese characters only, so that a tree search by the Chinese
    part, which steps over two-byte characters, reads all of it."""
    return bool(_HAN_ONLY.match(text)) and is_gbk(text)


def english_name(lemma):
    """A WordNet lemma as a sememe's English part: letters only ("motor_vehicle" ->
    "MotorVehicle"); the English part must begin with a letter, since a DEF item reads any
    other first character as a mark symbol."""
    parts = _PARTS.findall(lemma)
    if not parts:
        return None
    if len(parts) == 1:
        return parts[0]
    return "".join(p[:1].upper() + p[1:] for p in parts)


def sememe_name(english, chinese):
    name = english + "|" + chinese
    n = gbk_length(name)
    if n is None or n > SEMEME_BYTES:
        return None
    return name


def record_bytes(fields, item_count):
    """Length of the packed record of six texts and a DEF of item_count items (no extra text)."""
    total = RECORD_HEAD + 1 + 4 * item_count
    for text in fields:
        n = gbk_length(text)
        if n is None:
            return None
        total += n
    return total
