"""DEF texts the library would store otherwise than they are written, told from the text alone.

This mirrors the check the compiler and the veltra host run before staging a DEF (their
tools/common/def_text.cc), line for line and on the same GBK bytes. The library's encoder
reads a DEF leniently: a space before a name becomes the item's symbol, two symbols become
"^" and the second, a "=" with no role name before it is dropped, text after "<>" in its item
is dropped, a part in parentheses runs to the end of the text whether it closes or not, and a
DEF in braces loses its last character whatever it is. The library's header offers no such
check, so a host that sees only the header must carry its own copy; it has to give the same
verdict, place and message as the host tools' check, or a DEF the veltra host refuses would be
staged from Python altered.

Offsets are in bytes of the GBK text; messages are GBK bytes, like the DEF they quote.
"""

from __future__ import annotations

from typing import NamedTuple


class DefProblem(NamedTuple):
    offset: int  # the place in the DEF text, in bytes
    message: bytes  # GBK, may run over several lines


_SPACE_BEFORE_NAME = b"a space before a name is stored as the item's symbol"


def _is_blank(c: int) -> bool:
    return c in b" \t"


def _is_ascii_letter(c: int) -> bool:
    return 0x41 <= c <= 0x5A or 0x61 <= c <= 0x7A


def _quoted(text: bytes) -> bytes:
    return b'"' + text + b'"'


def last_gbk_char_start(text: bytes) -> int:
    """The offset of the last character of GBK text (stepping over two-byte characters)."""
    start = 0
    i = 0
    while i < len(text):
        start = i
        if text[i] >= 0x81 and i + 1 < len(text):
            i += 1
        i += 1
    return start


# "(", ")", ",", "=" and "{" never occur as the second byte of a GBK character (those run from
# 0x40 up), so they are found by a plain byte search.


def _cut_comma(def_text: bytes, paren: int) -> int:
    """The comma before the first "(" (at paren), where the encoder cuts the items from the
    text it keeps; -1 when there is none."""
    return -1 if paren == 0 else def_text.rfind(b",", 0, paren)


def _items_of(def_text: bytes) -> tuple[int, int]:
    """The bytes [begin, end) that hold the items, as the encoder cuts them: inside the
    braces, or before the comma in front of the part in parentheses."""
    if def_text.startswith(b"{"):
        return 1, last_gbk_char_start(def_text)
    paren = def_text.find(b"(")
    if paren < 0:
        return 0, len(def_text)
    cut = _cut_comma(def_text, paren)
    return 0, max(cut, 0)


def _items(def_text: bytes) -> list[tuple[int, bytes]]:
    """Each item of the list as (its offset, its text)."""
    begin, end = _items_of(def_text)
    items = []
    item = begin
    while item <= end:
        comma = def_text.find(b",", item)
        comma = end if comma < 0 else min(comma, end)
        items.append((item, def_text[item:comma]))
        item = comma + 1
    return items


def _check_item_starts(def_text: bytes) -> DefProblem | None:
    """A space where an item's symbol stands (after the role and its "=", if any) is stored
    as the symbol."""
    for item, text in _items(def_text):
        rest = text.find(b"=") + 1
        if rest < len(text) and _is_blank(text[rest]):
            return DefProblem(
                item + rest, _SPACE_BEFORE_NAME + b"; a DEF holds no spaces between its items"
            )
    return None


def _check_parenthesised_part(def_text: bytes, paren: int) -> DefProblem | None:
    """The part in parentheses, from the first "(" at paren on: it follows the comma that ends
    the list directly, it closes, and only further parts in parentheses follow it. The encoder
    keeps all of it as text, so anything else in it would be lost to the items."""
    cut = _cut_comma(def_text, paren)
    if cut < 0:
        return DefProblem(paren, b"a part in parentheses stands after the items and a comma")
    if cut + 1 != paren:
        return DefProblem(
            cut + 1,
            b"a part in parentheses stands right after a comma; "
            + _quoted(def_text[cut + 1 : paren])
            + b" before it would be kept as text, not as an item",
        )
    open_at: list[int] = []
    for i in range(paren, len(def_text)):
        c = def_text[i : i + 1]
        if c == b"(":
            open_at.append(i)
        elif c == b")":
            if not open_at:
                return DefProblem(i, b'a ")" that closes no "("')
            open_at.pop()
        elif not open_at and c != b",":
            return DefProblem(
                i,
                _quoted(def_text[i:])
                + b" after the part in parentheses would be kept as text, not as items; "
                b"the part in parentheses ends the DEF",
            )
    if open_at:
        return DefProblem(
            open_at[0],
            b'this "(" is never closed; a part in parentheses ends with ")", '
            b"or the rest of the DEF would be kept as its text",
        )
    return None


def _stored_item(item: bytes) -> bytes:
    """One item as the encoder keeps it: the role (none for an empty name), then "<>" and
    nothing after it; or up to two non-letters in front of the name, one symbol or "^" and the
    second."""
    stored = b""
    r = 0
    eq = item.find(b"=")
    if eq >= 0:
        if eq > 0:
            stored += item[: eq + 1]
        r = eq + 1
        if item[r : r + 2] == b"<>":
            return stored + b"<>"
    symbol = 0
    if r < len(item) and not _is_ascii_letter(item[r]):
        symbol = item[r]
        r += 1
        if r < len(item) and not _is_ascii_letter(item[r]):
            # One byte holds both: the second symbol with the high bit set, as the encoder packs it.
            symbol = (item[r] + 0x80) & 0xFF
            r += 1
    if symbol >= 0x80:
        stored += b"^"
    if symbol & 0x7F:
        stored += bytes([symbol & 0x7F])
    return stored + item[r:]


def _reason(def_text: bytes, stored: bytes, at: int) -> bytes:
    """Why a stored form that first differs from def_text at offset at does, when it is one of
    the usual slips."""
    written = def_text[at] if at < len(def_text) else 0
    kept = stored[at] if at < len(stored) else 0
    if _is_blank(written):
        return b": " + _SPACE_BEFORE_NAME
    if kept == ord("^") and written != ord("^"):
        return b': two symbols before a name are stored as "^" and the second'
    if written == ord("="):
        return b': a "=" without a role name before it is dropped'
    if at >= 2 and def_text[at - 2 : at] == b"<>":
        return b': what follows "<>" in its item is dropped'
    return b""


def check_def_form(def_text: bytes) -> DefProblem | None:
    """The DEF's form, before any name is looked up: an empty DEF, braces that do not close,
    and a part in parentheses that does not stand alone after a comma at the end of the DEF,
    or does not close."""
    if not def_text.strip(b" \t"):
        # human|人, a key sememe: every name table holds it.
        return DefProblem(
            0, b"the DEF is empty; every record needs one, such as DEF=human|\xc8\xcb"
        )
    if def_text.startswith(b"{"):
        # "}" can be the second byte of a character, so the last character is found by
        # stepping over the two-byte ones. The library drops the last byte, whatever it is.
        last = last_gbk_char_start(def_text)
        if last == 0 or def_text[last:] != b"}":
            return DefProblem(last, b'a DEF that starts with "{" ends with "}"')
        return None
    paren = def_text.find(b"(")
    if paren < 0:
        return None
    return _check_parenthesised_part(def_text, paren)


def stored_def_text(def_text: bytes) -> bytes:
    """The DEF as the library stores and shows it, by the encoder's rules, taking every name to
    be in the tables: def_text itself when nothing is altered. Meant for a DEF that
    check_def_form passed."""
    begin, end = _items_of(def_text)
    stored = b",".join(_stored_item(text) for _, text in _items(def_text))
    if begin > 0:
        return b"{" + stored + b"}"
    # The comma and the part in parentheses, kept as they are.
    return stored + def_text[end:]


def compare_stored_def(def_text: bytes, stored: bytes) -> DefProblem | None:
    """def_text against stored, the form the library keeps: their first difference is reported
    at its first character, with both forms. When they are the same, a space where an item's
    symbol stands is still reported, as it is stored as the symbol."""
    if stored == def_text:
        return _check_item_starts(def_text)
    at = 0
    while at < len(def_text) and at < len(stored) and def_text[at] == stored[at]:
        at += 1
    # Shown from the start of the character that holds the first differing byte.
    if at < len(def_text):
        at = last_gbk_char_start(def_text[: at + 1])
    return DefProblem(
        at,
        b"the DEF would be stored otherwise than written"
        + _reason(def_text, stored, at)
        + b"\n  as written: "
        + def_text
        + b"\n  as stored:  "
        + stored,
    )


def check_def_text(def_text: bytes) -> DefProblem | None:
    """check_def_form, then compare_stored_def with stored_def_text: all the text alone tells."""
    return check_def_form(def_text) or compare_stored_def(def_text, stored_def_text(def_text))
