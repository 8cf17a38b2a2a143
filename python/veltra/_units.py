"""Text at the boundary: GBK, the eight-line text unit, and the items of a DEF.

A text unit is what VGetItem gives and VSaveTempUnit takes:

    NO.=000042\\r\\n W_C=...\\r\\n G_C=...\\r\\n E_C=...\\r\\n
    W_E=...\\r\\n    G_E=...\\r\\n E_E=...\\r\\n DEF=...\\r\\n
"""

from __future__ import annotations

from .types import FIELDS, DefItem

ENCODING = "gbk"
TAGS = (b"NO.", b"W_C", b"G_C", b"E_C", b"W_E", b"G_E", b"E_E", b"DEF")
_FIELD_TAGS = dict(zip(FIELDS, ("W_C", "G_C", "E_C", "W_E", "G_E", "E_E", "DEF")))

# Limits of a packed record, used only to say why the library refused a unit.
_RECORD_HEAD = 11
_MAX_RECORD = 255
_MAX_DEF_ITEMS = 15
_MAX_EXTRA = 63
_MAX_DEF_TEXT = 255


def encode(text: str, what: str) -> bytes:
    """text as GBK; a character GBK cannot hold raises UnicodeEncodeError naming what."""
    if not isinstance(text, str):
        raise TypeError(f"{what} must be str, not {type(text).__name__}")
    try:
        # Python's codec writes the euro sign as the lone byte 0x80, which GBK proper (and
        # the library, which takes 0x80 for the first byte of a pair) does not have.
        euro = text.find("\u20ac")
        if euro >= 0:
            raise UnicodeEncodeError(ENCODING, text, euro, euro + 1, "no GBK form")
        return text.encode(ENCODING)
    except UnicodeEncodeError as error:
        bad = text[error.start : error.end]
        codes = " ".join(f"U+{ord(c):04X}" for c in bad)
        raise UnicodeEncodeError(
            ENCODING,
            text,
            error.start,
            error.end,
            f"{what} holds {bad!r} ({codes}), which the dictionary's encoding (GBK) cannot hold",
        ) from None


def decode(data: bytes) -> str:
    """GBK text from the library. A byte that is no GBK becomes U+FFFD, which encode() then
    refuses, so a damaged field can be read but never written back changed unnoticed."""
    return data.decode(ENCODING, errors="replace")


def encode_fields(fields: dict[str, str]) -> dict[str, bytes]:
    """The seven text fields as GBK; a line break or NUL in one would break the unit's lines."""
    out = {}
    for name in FIELDS:
        value = encode(fields[name], f"{_FIELD_TAGS[name]} ({name})")
        for bad, label in ((b"\r", "a carriage return"), (b"\n", "a line feed"), (b"\0", "NUL")):
            if bad in value:
                raise ValueError(f"{name} holds {label}; a field is one line of text")
        out[name] = value
    return out


def build_unit(no: int, fields: dict[str, bytes]) -> bytes:
    """The text unit of record number no with the given GBK fields."""
    values = [b"%06d" % no] + [fields[name] for name in FIELDS]
    return b"".join(tag + b"=" + value + b"\r\n" for tag, value in zip(TAGS, values))


def parse_unit(unit: bytes) -> tuple[int, dict[str, str]]:
    """(NO, fields) of a text unit; the lines are taken in their fixed order."""
    lines = unit.split(b"\r\n")
    if len(lines) < 8:
        raise ValueError(f"a text unit has eight lines, this one {len(lines)}: {unit!r}")
    values = []
    for tag, line in zip(TAGS, lines):
        head, sep, value = line.partition(b"=")
        if head != tag or not sep:
            raise ValueError(f"line {line!r} of a text unit should begin with {tag!r}=")
        values.append(value)
    try:
        no = int(values[0])
    except ValueError:
        no = 0
    return no, {name: decode(value) for name, value in zip(FIELDS, values[1:])}


def split_units(text: bytes) -> list[bytes]:
    """The units of an exported file: eight lines each, units apart by an empty line."""
    return [unit + b"\r\n" for unit in text.split(b"\r\n\r\n") if unit.strip(b"\r\n")]


def _is_letter(c: str) -> bool:
    # Sememe names begin with their English part; only ASCII can be a mark symbol.
    return c.isalpha() or ord(c) >= 0x80


def split_def(def_text: str) -> tuple[list[str], str | None]:
    """(items as text, extra text or None), cut as the library's DEF encoder cuts them."""
    body = def_text
    extra = None
    if body.startswith("{"):
        body = body[1:-1]
    elif "(" in body:
        cut = body.rfind(",", 0, body.index("("))
        if cut >= 0:
            body, extra = body[:cut], body[cut + 1 :]
        else:
            body, extra = "", body
    return (body.split(",") if body else []), extra


def parse_item(text: str) -> DefItem:
    """One DEF item as (role, symbol, sememe)."""
    role, eq, rest = text.partition("=")
    if not eq:
        role, rest = "", text
    if eq and rest.startswith("<>"):
        return DefItem(role, "", "<>")
    symbol = ""
    while len(symbol) < 2 and rest and not _is_letter(rest[0]):
        symbol, rest = symbol + rest[0], rest[1:]
    return DefItem(role, symbol, rest)


def parse_def(def_text: str) -> tuple[DefItem, ...]:
    items, _ = split_def(def_text)
    return tuple(parse_item(item) for item in items)


def refusal_reason(fields: dict[str, bytes], unit_length: int) -> str:
    """Why a unit the library refused, though its DEF verified, cannot be a record."""
    if unit_length > 4095:
        return f"the unit takes {unit_length} bytes; at most 4095"
    def_bytes = fields["def_text"]
    if not def_bytes:
        return "the DEF is empty"
    if len(def_bytes) > _MAX_DEF_TEXT:
        return f"the DEF takes {len(def_bytes)} bytes; at most {_MAX_DEF_TEXT}"
    items, extra = split_def(def_bytes.decode(ENCODING))
    if len(items) > _MAX_DEF_ITEMS:
        return f"the DEF has {len(items)} items; at most {_MAX_DEF_ITEMS}"
    extra_bytes = len(extra.encode(ENCODING)) if extra is not None else 0
    if extra_bytes > _MAX_EXTRA:
        return f"the DEF's note in parentheses takes {extra_bytes} bytes; at most {_MAX_EXTRA}"
    text_bytes = sum(len(fields[name]) for name in FIELDS[:-1])
    # The head, the six fields, the DEF's header byte, four bytes an item, the note and its NUL.
    packed = _RECORD_HEAD + text_bytes + 1 + 4 * len(items)
    packed += extra_bytes + 1 if extra is not None else 0
    if packed > _MAX_RECORD:
        return (
            f"the record would take {packed} bytes packed (its six text fields {text_bytes}); "
            f"at most {_MAX_RECORD}"
        )
    if any(not item for item in items):
        return "the DEF has an empty item"
    return "the library cannot encode the DEF"
