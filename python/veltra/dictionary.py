"""Dictionary: one open Veltra dictionary, and every capability of the library on it."""

from __future__ import annotations

import bisect
import contextlib
import ctypes
import errno
import itertools
import operator
import os
import struct
import tempfile
import warnings
import weakref
from collections.abc import Iterable, Iterator, Sequence
from pathlib import Path

from . import _def_text
from . import _library as native
from ._units import (
    build_unit,
    decode,
    encode,
    encode_fields,
    parse_def,
    parse_unit,
    refusal_reason,
    split_units,
)
from .errors import (
    AlreadyOpenError,
    ClosedError,
    ChangedOnDiskError,
    CommitError,
    DefError,
    LibraryWarning,
    LoadError,
    RecordNotFoundError,
    RefusedUnit,
    StaleRecordError,
    STORED_OTHERWISE,
    UnknownNameError,
    VeltraError,
)
from .types import (
    FIELDS,
    DefSearch,
    DrawCode,
    Group,
    Language,
    Mode,
    Record,
    Relation,
    Selector,
    Stat,
    Stats,
    TreeNode,
)

IMAGE_FILE = "Veltra.idx"
NAMES_FILE = "VeltraCDR.idx"
EXPORT_FILE = "Veltra.txt"

# 折半查找失败: the library's message for a name missing from the sememe or role table.
_NOT_FOUND = "\u6298\u534a\u67e5\u627e\u5931\u8d25"
_GLOSSES = {
    _NOT_FOUND: "a name is not in the sememe or role table",
    "Out": "an English word list overflowed: a word of 40 bytes or more, or over 32 words",
}

# What the library says when another process committed after the load: a commit over it would
# undo that commit, so it writes nothing.
_CHANGED_ON_DISK = "was changed by another process since it was loaded"

_generations = itertools.count(1)
_open_token: object | None = None  # the open Dictionary's token, guarded by native.LOCK
_open_path: Path | None = None


def _messages(printed: bytes) -> list[str]:
    """The library's messages (each printed as a line feed and a text) as text, a message
    repeated in a row said once with its count."""
    lines = [line.strip() for line in decode(printed).split("\n")]
    out = []
    for line, run in itertools.groupby(line for line in lines if line):
        times = sum(1 for _ in run)
        text = f"{line} ({_GLOSSES[line]})" if line in _GLOSSES else line
        out.append(text if times == 1 else f"{text}, {times} times")
    return out


class _Call:
    """The lock, and standard output captured, around a stretch of library calls.

    Messages not taken with take() by the end become a LibraryWarning.
    """

    def __init__(self, dictionary: Dictionary) -> None:
        self._dictionary = dictionary

    def __enter__(self) -> _Call:
        native.LOCK.acquire()
        try:
            self._dictionary._check_open()
            self.lib = native.library()
            self._capture = native.capture()
            self._capture.__enter__()
        except BaseException:
            native.LOCK.release()
            raise
        return self

    def take(self) -> list[str]:
        return _messages(self._capture.take())

    def __exit__(self, *exc: object) -> None:
        try:
            self._capture.__exit__()
            rest = self.take() if self._capture.depth == 0 else []
        finally:
            native.LOCK.release()
        if rest:
            warnings.warn("; ".join(rest), LibraryWarning, stacklevel=3)


def _release(token: object) -> None:
    global _open_token, _open_path
    with native.LOCK:
        if _open_token is token:
            _open_token = None
            _open_path = None


def _check_readable(folder: Path) -> None:
    """The library ends the process on a data file it cannot open: make sure it can."""
    if not folder.is_dir():
        raise FileNotFoundError(errno.ENOENT, f"no dictionary folder {folder}", str(folder))
    for name in (IMAGE_FILE, NAMES_FILE):
        path = folder / name
        if not path.is_file():
            raise FileNotFoundError(
                errno.ENOENT, f"the dictionary folder {folder} has no {name}", str(path)
            )
        try:
            with open(path, "rb"):
                pass
        except OSError as error:
            raise PermissionError(
                error.errno, f"{name} in the dictionary folder {folder} cannot be read", str(path)
            ) from None


def _check_writable(folder: Path) -> None:
    """A commit writes Veltra.idx through a temporary file beside it."""
    try:
        with tempfile.TemporaryFile(dir=folder):
            pass
    except OSError as error:
        raise PermissionError(
            error.errno, f"the dictionary folder {folder} cannot be written", str(folder)
        ) from None


@contextlib.contextmanager
def _working_directory(folder: Path | str) -> Iterator[None]:
    """The library reads and writes its files in the current directory."""
    try:
        back: int | str = os.open(".", os.O_RDONLY)
    except OSError:
        back = os.getcwd()
    os.chdir(folder)
    try:
        yield
    finally:
        if isinstance(back, int):
            os.fchdir(back)
            os.close(back)
        else:
            os.chdir(back)


def _char_span(data: bytes, position: int, length: int, characters: int) -> tuple[int, int]:
    """A byte span of GBK text as a span of characters, widened to whole characters."""
    starts = []
    at = 0
    while at < len(data):
        starts.append(at)
        at += 2 if data[at] >= 0x80 else 1
    start = max(bisect.bisect_right(starts, position) - 1, 0)
    end = bisect.bisect_left(starts, position + length)
    return min(start, characters), min(max(end, start), characters)


def _stored_otherwise(def_text: str, data: bytes, problem: _def_text.DefProblem) -> DefError:
    """A DefError for a DEF the text check refuses: the character where the text goes wrong
    (none past the end), with the check's message."""
    begin = min(problem.offset, len(data))
    width = 0
    if begin < len(data):
        begin = _def_text.last_gbk_char_start(data[: begin + 1])
        width = 2 if data[begin] >= 0x81 and begin + 1 < len(data) else 1
    start = len(decode(data[:begin]))
    return DefError(
        def_text,
        start,
        start + (1 if width else 0),
        begin,
        width,
        STORED_OTHERWISE,
        decode(problem.message),
    )


def _integer(value: object, what: str) -> int:
    """value as an int: any integer type but bool, which is no id."""
    if not isinstance(value, bool):
        try:
            return operator.index(value)  # type: ignore[arg-type]
        except TypeError:
            pass
    raise TypeError(f"{what}, not {type(value).__name__}")


def _language(word: str, language: Language | None) -> Language:
    """A word is taken as English when it is all ASCII, unless the caller says otherwise."""
    if language is not None:
        return Language(language)
    return Language.ENGLISH if word.isascii() else Language.CHINESE


class Dictionary:
    """An open Veltra dictionary: the folder holding Veltra.idx and VeltraCDR.idx.

    The library keeps one dictionary per process, so one Dictionary may be open at a time; a
    second raises AlreadyOpenError until the first is closed. Use it as a context manager::

        with veltra.Dictionary("build/data/sample") as d:
            for record in d.search("医"):
                print(record.w_c, record.w_e)

    The library reads and writes its files in the current directory: the binding changes into
    the dictionary's folder for the load and the commit (and into a temporary folder for the
    export and the drawings) and back. Other threads that use relative paths at that moment
    see the change.

    Every call holds one process-wide lock, so threads may share a Dictionary. What the library
    prints during a call is captured: it becomes the text of the exception raised, or of a
    LibraryWarning when the call succeeded anyway.

    Records are snapshots. Record ids change at every commit: a Record read before a commit is
    refused afterwards (StaleRecordError) wherever it stands for an id; same_record() finds it
    again by its fields. Plain int ids are always taken in the current numbering.
    """

    def __init__(self, path: str | os.PathLike[str]) -> None:
        global _open_token, _open_path
        self._path = Path(os.path.abspath(path))
        self._token: object | None = None
        _check_readable(self._path)
        with native.LOCK:
            if _open_token is not None:
                raise AlreadyOpenError(
                    f"the dictionary in {_open_path} is open; close it before opening another"
                )
            lib = native.library()
            capture = native.capture()
            with capture, _working_directory(self._path):
                count = lib.VInitial(None, native.LOAD_ALL)
            printed = _messages(capture.take())
            if count == 0 and printed:
                raise LoadError(
                    f"cannot load the dictionary in {self._path}: " + "; ".join(printed)
                )
            if printed:
                warnings.warn("; ".join(printed), LibraryWarning, stacklevel=2)
            self._token = object()
            _open_token, _open_path = self._token, self._path
        weakref.finalize(self, _release, self._token)
        self._count = int(count)
        self._generation = next(_generations)
        self._staged = 0
        self._hits = native.HitList()
        self._buffer = ctypes.create_string_buffer(native.ITEM_BUFFER_SIZE)
        self._groups: ctypes.Array[native.HitGroup] | None = None
        self._ids: ctypes.Array[ctypes.c_int32] | None = None

    # Lifecycle.

    def close(self) -> None:
        """Closes the dictionary, so another may be opened. Staged edits not committed are lost."""
        with native.LOCK:
            if self._token is None:
                return
            if self._staged:
                warnings.warn(
                    f"{self._staged} staged edits of {self._path} were not committed; "
                    "they are dropped",
                    stacklevel=2,
                )
            _release(self._token)
            self._token = None

    def __enter__(self) -> Dictionary:
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    @property
    def closed(self) -> bool:
        return self._token is None

    @property
    def path(self) -> Path:
        """The dictionary's folder."""
        return self._path

    @property
    def staged(self) -> int:
        """The number of edits staged since the last commit."""
        return self._staged

    def __len__(self) -> int:
        """The number of records at the last load or commit."""
        return self._count

    def __repr__(self) -> str:
        state = "closed" if self.closed else f"{self._count} records"
        return f"<veltra.Dictionary {str(self._path)!r} {state}>"

    def _check_open(self) -> None:
        if self._token is None:
            raise ClosedError(f"the dictionary in {self._path} is closed")

    def _call(self) -> _Call:
        return _Call(self)

    # Reading records.

    def _read(self, call: _Call, id: int) -> Record | None:
        """Record id, or None when it has none (a deleted record reads as its neighbour)."""
        raw = call.lib.VGetItem(id, native.ITEM_RECORD, self._buffer)
        if raw is None:
            return None
        record = self._from_unit(raw)
        return record if record.id == id else None

    def _from_unit(self, unit: bytes) -> Record:
        no, fields = parse_unit(unit)
        return Record(
            no, **fields, items=parse_def(fields["def_text"]), generation=self._generation
        )

    def _records(self, call: _Call, ids: Iterable[int]) -> list[Record]:
        records = (self._read(call, id) for id in ids)
        return [record for record in records if record is not None]

    def _id_of(self, record: Record | int) -> int:
        """The current id a Record or an int stands for; a Record from before a commit is
        refused."""
        if isinstance(record, Record):
            if record.generation != self._generation:
                raise StaleRecordError(
                    f"record {record.id} ({record.w_c} {record.w_e}) was read before the last "
                    "commit or from another dictionary, and ids change at every commit; "
                    "find it again with same_record()"
                )
            return record.id
        record = _integer(record, "a record or a record id")
        if not 1 <= record <= self._count:
            raise RecordNotFoundError(f"no record {record}: ids run from 1 to {self._count}")
        return record

    def record(self, id: int) -> Record:
        """The record of id (with its staged edit, if any)."""
        id = self._id_of(id)
        with self._call() as call:
            found = self._read(call, id)
        if found is None:
            raise RecordNotFoundError(f"record {id} is deleted (staged for the next commit)")
        return found

    def item(self, id: int, selector: Selector = Selector.RECORD) -> str | None:
        """One field of record id, or the whole record as its text unit, as VGetItem reads it:
        a deleted id reads as the next current record (the previous for RECORD_BACKWARD), and
        a record with a staged edit gives no NO or W_E (None)."""
        selector = Selector(selector)
        with self._call() as call:
            raw = call.lib.VGetItem(self._id_of(id), selector, self._buffer)
        return None if raw is None else decode(raw)

    # Searches.

    def search(self, word: str, mode: Mode = Mode.CHINESE_CONTAINS) -> list[Record]:
        """The records matching word, in the library's order: by word, then DEF, one record
        for each distinct pair of word and DEF. Mode.SEMEME takes a sememe name such as
        "human|人" and gives one record for each distinct DEF holding it without a role.

        A search whose candidates pass the library's limit of 4500 finds nothing.
        """
        mode = Mode(mode)
        query = encode(word, "the word")
        with self._call() as call:
            count = call.lib.VSearchWord(query, ctypes.byref(self._hits), mode)
            if mode == Mode.SEMEME:
                self._check_sememe(call, word)
                if count < 0:
                    raise VeltraError(
                        f"{word} stands without a role in more than {native.MAX_HITS} records, "
                        "more than the library lists"
                    )
            return self._records(call, self._hits.ids[: max(count, 0)])

    def _check_sememe(self, call: _Call, name: str) -> None:
        printed = call.take()
        if any(line.startswith(_NOT_FOUND) for line in printed):
            raise UnknownNameError(f"{name!r} is not a sememe of this dictionary")
        if printed:
            warnings.warn("; ".join(printed), LibraryWarning, stacklevel=3)

    def records_of(self, word: str, language: Language | None = None) -> list[Record]:
        """Every record whose W_C (or, for an English word, W_E) equals word.

        The searches keep one record per distinct word and DEF; this also gives the records
        that repeat one, each after the first of its kind.
        """
        language = _language(word, language)
        mode = Mode.ENGLISH_EXACT if language == Language.ENGLISH else Mode.CHINESE_EXACT
        query = encode(word, "the word")
        with self._call() as call:
            count = call.lib.VSearchWord(query, ctypes.byref(self._hits), mode)
            hits = list(self._hits.ids[: max(count, 0)])
            ids = self._id_buffer()
            seen: set[int] = set()
            order = []
            for hit in hits:
                repeats = call.lib.VGetUnDittoWord(hit, language, ids)
                for id in [hit, *ids[:repeats]]:
                    if id not in seen:
                        seen.add(id)
                        order.append(id)
            return self._records(call, order)

    def _id_buffer(self) -> ctypes.Array[ctypes.c_int32]:
        if self._ids is None:
            self._ids = (ctypes.c_int32 * native.DITTO_IDS)()
        return self._ids

    def _group_buffer(self) -> ctypes.Array[native.HitGroup]:
        if self._groups is None:
            self._groups = (native.HitGroup * native.MAX_GROUPS)()
        return self._groups

    def _grouped(self, search: str, word: str, mode: int) -> list[Group]:
        query = encode(word, "the word")
        groups = self._group_buffer()
        with self._call() as call:
            count = getattr(call.lib, search)(query, groups, mode)
            result = []
            for group in groups[: max(count, 0)]:
                source = self._read(call, group.source)
                if source is not None:
                    records = self._records(call, group.ids[: group.count])
                    result.append(Group(source, tuple(records)))
            return result

    def _def_search(self, word: str, kind: DefSearch, language: Language | None) -> list[Group]:
        return self._grouped("VSearchDEF", word, kind | _language(word, language))

    def synonyms(self, word: str, language: Language | None = None) -> list[Group]:
        """For each record of word, the records with the same DEF that share its word in the
        other language; one group per record of the word, in the library's order."""
        return self._def_search(word, DefSearch.SAME, language)

    def antonyms(self, word: str, language: Language | None = None) -> list[Group]:
        """The records with the opposite attribute value, one group per counterpart."""
        return self._def_search(word, DefSearch.OPPOSITE_VALUE, language)

    def converse(self, word: str, language: Language | None = None) -> list[Group]:
        """The records whose DEF has the counterpart head (buy and sell, teach and study)."""
        return self._def_search(word, DefSearch.COUNTERPART_HEAD, language)

    def related(
        self, word: str, relation: Relation = Relation.PARTS, language: Language | None = None
    ) -> list[Group]:
        """The records in relation to the head of each of word's DEFs: one group per head
        that has any. A group holds at most 255 records."""
        relation = Relation(relation)
        return self._grouped("VSearchRelative", word, relation | _language(word, language))

    def repeats(self, record: Record | int, language: Language = Language.CHINESE) -> list[Record]:
        """The records with the same word (W_C, or W_E for English) and DEF text as record,
        record included."""
        language = Language(language)
        with self._call() as call:
            ids = self._id_buffer()
            count = call.lib.VGetUnDittoWord(self._id_of(record), language, ids)
            return self._records(call, ids[:count])

    def same_def(self, record: Record | int, sememe: str) -> list[Record]:
        """The records with record's DEF text among those whose DEF holds sememe without a
        role (record itself among them when its DEF does)."""
        name = encode(sememe, "the sememe")
        with self._call() as call:
            ids = self._id_buffer()
            count = call.lib.VGetUnDittoDEF(self._id_of(record), name, ids)
            self._check_sememe(call, sememe)
            # The library lists a record once per role-less item naming the sememe.
            return self._records(call, dict.fromkeys(ids[:count]))

    def same_record(self, record: Record | None = None, **fields: str) -> Record | None:
        """The current record with the W_C, DEF, W_E, G_C and G_E of record (or of the fields
        given, which also override record's), or None. Finds a Record again after a commit."""
        values = dict.fromkeys(FIELDS, "") if record is None else record.fields()
        for name, value in fields.items():
            if name not in values:
                raise TypeError(f"same_record() got an unknown field {name!r}")
            values[name] = value
        unit = build_unit(0, encode_fields(values))
        stored = struct.pack("<H", len(unit)) + unit
        with self._call() as call:
            id = call.lib.VSameRecordID(stored)
            return self._read(call, id) if id > 0 else None

    def stats(self) -> Stats:
        """The record count and the four distinct counts of the library."""
        with self._call() as call:
            counts = [call.lib.VStatItemCount(stat) for stat in Stat]
        return Stats(self._count, *counts)

    def verify(self, def_text: str) -> DefError | None:
        """None when def_text is a sound DEF, else a DefError (not raised) locating the first
        fault, found in the order the veltra host looks: the DEF's form (braces or parentheses
        that do not close, which the library's verifier misreads), then an empty item, a name
        not in the tables or an item written twice, then a DEF the library would store
        otherwise than written (kind "stored-otherwise", its message saying why)."""
        data = encode(def_text, "the DEF")
        # The form first: the verifier misreads braces or parentheses that do not close.
        if problem := _def_text.check_def_form(data):
            return _stored_otherwise(def_text, data, problem)
        position, length = ctypes.c_int32(), ctypes.c_int32()
        with self._call() as call:
            bad = call.lib.VVerifyDEF(data, len(data), ctypes.byref(position), ctypes.byref(length))
            printed = call.take()
        if not bad:
            problem = _def_text.compare_stored_def(data, _def_text.stored_def_text(data))
            return None if problem is None else _stored_otherwise(def_text, data, problem)
        pos, size = position.value, length.value
        if any(line.startswith(_NOT_FOUND) for line in printed):
            kind = "unknown role or sememe"
        elif data[pos : pos + size].strip(b",") == b"":
            kind = "empty item"
        else:
            kind = "repeated item"
        start, end = _char_span(data, pos, size, len(def_text))
        return DefError(def_text, start, end, pos, size, kind)

    # Ontology trees.

    @staticmethod
    def _tree_number(tree: int) -> int:
        tree = _integer(tree, "a tree number")
        if not 0 <= tree < native.TREE_COUNT:
            raise ValueError(f"no tree {tree}: trees run from 0 to {native.TREE_COUNT - 1}")
        return tree

    def _walk(self, call: _Call) -> list[TreeNode]:
        nodes = []
        while (depth := call.lib.VNextTreeNodeDepth()) != native.TREE_END:
            name = call.lib.VGetNewNode()
            if name is None:
                break
            nodes.append(TreeNode(depth, decode(name)))
        return nodes

    def tree(self, tree: int) -> Iterator[TreeNode]:
        """The nodes of tree 0 to 10 as (depth, name), depth first. The tree is read whole
        when called, so the iterator holds no lock."""
        tree = self._tree_number(tree)
        with self._call() as call:
            call.lib.VPutNewTree(tree)
            return iter(self._walk(call))

    def locate(self, tree: int, name: str) -> tuple[int, ...] | None:
        """The position path of the first node named name (its English part, or its Chinese
        part, or in tree 6 its whole text): for the node and each ancestor, root first, its
        place among its siblings from 0. None when no node has that name."""
        tree = self._tree_number(tree)
        query = encode(name, "the name")
        depth = ctypes.c_int32()
        positions = (ctypes.c_int32 * native.TREE_POSITIONS)()
        with self._call() as call:
            found = call.lib.VLocateNode(tree, ctypes.byref(depth), positions, query)
        return tuple(positions[: depth.value + 1]) if found else None

    def draw(self, tree: int, codes: Sequence[DrawCode] | None = None) -> str:
        """The tree drawn as indented text with box-drawing lines, one node a line.

        codes gives each node's mark in turn (DrawCode.HAS_SIBLING or LAST_SIBLING); by
        default every node gets the mark its place in the tree calls for.
        """
        tree = self._tree_number(tree)
        given = None if codes is None else [DrawCode(code) for code in codes]
        with tempfile.TemporaryDirectory() as folder, self._call() as call:
            if given is None:
                call.lib.VPutNewTree(tree)
                given = _sibling_codes(self._walk(call))
            call.lib.VExportTree(tree)
            for code in given:
                if not call.lib.VExportTree(code):
                    break
            path = os.path.join(folder, "tree.txt")
            call.lib.VSaveOntologyTree(os.fsencode(path))
            with open(path, "rb") as file:
                drawing = file.read()
        return decode(drawing).replace("\r\n", "\n")

    # Editing.

    def append(
        self,
        w_c: str,
        g_c: str = "",
        e_c: str = "",
        w_e: str = "",
        g_e: str = "",
        e_e: str = "",
        def_text: str = "",
    ) -> None:
        """Stages a new record; it gets its id at the commit."""
        fields = dict(w_c=w_c, g_c=g_c, e_c=e_c, w_e=w_e, g_e=g_e, e_e=e_e, def_text=def_text)
        self._stage(None, fields, native.OP_APPEND)

    def modify(self, record: Record | int, **changes: str) -> None:
        """Stages new values for some fields of record; the others keep the values record holds
        (for an int id, those of the record as it reads now)."""
        with native.LOCK:
            current = record if isinstance(record, Record) else self.record(record)
            fields = current.fields()
            for name, value in changes.items():
                if name not in fields:
                    raise TypeError(f"modify() got an unknown field {name!r}")
                fields[name] = value
            self._stage(current, fields, native.OP_MODIFY)

    def delete(self, record: Record | int) -> None:
        """Stages the removal of record."""
        with native.LOCK:
            current = record if isinstance(record, Record) else self.record(record)
            self._stage(current, current.fields(), native.OP_DELETE)

    def _stage(self, record: Record | None, fields: dict[str, str], operation: int) -> None:
        encoded = encode_fields(fields)
        with native.LOCK:
            no = 0 if record is None else self._id_of(record)
            error = self.verify(fields["def_text"])
            if error is not None and error.kind == STORED_OTHERWISE:
                # The veltra host's words, so both say the same of the same DEF.
                raise RefusedUnit(f"DEF, at character {error.start + 1}: {error.message}", error)
            if error is not None:
                raise RefusedUnit(f"the DEF has an error: {error}", error)
            unit = build_unit(no, encoded)
            if len(unit) > native.MAX_UNIT_LENGTH:
                raise RefusedUnit(refusal_reason(encoded, len(unit)))
            with self._call() as call:
                staged = call.lib.VSaveTempUnit(unit, len(unit), operation)
                printed = call.take()
            if not staged:
                reason = refusal_reason(encoded, len(unit))
                raise RefusedUnit("; ".join([reason, *printed]))
            self._staged += 1

    def commit(self) -> int:
        """Applies the staged edits and rewrites Veltra.idx; returns the new record count.

        Every record gets a new id, so Records read before are refused from now on. When the
        commit does not complete, nothing is written and the staged edits are kept:
        ChangedOnDiskError when another process committed to the dictionary since it was loaded
        here (reload(), then stage the edits again), CommitError for any other reason.
        """
        with native.LOCK:
            self._check_open()
            _check_readable(self._path)
            _check_writable(self._path)
            with self._call() as call, _working_directory(self._path):
                count = call.lib.VCommitUpdatedUnit()
                printed = call.take()
            if count == 0:
                kept = f"nothing was written, and the {self._staged} staged edits are kept"
                if any(_CHANGED_ON_DISK in line for line in printed):
                    raise ChangedOnDiskError(
                        f"Veltra.idx in {self._path} was changed by another process since it "
                        f"was loaded here; {kept}: reload() to load that change, then stage "
                        "the edits again"
                    )
                said = "; ".join(printed) if printed else "a commit that would leave no record"
                raise CommitError(f"the commit in {self._path} did not complete ({said}); {kept}")
            if printed:
                warnings.warn("; ".join(printed), LibraryWarning, stacklevel=2)
            if self._staged:
                self._generation = next(_generations)
            self._count = int(count)
            self._staged = 0
            return self._count

    def reload(self) -> int:
        """Loads the dictionary's files again and returns the record count.

        The staged edits are dropped and every Record read before is refused from now on, as
        after a commit. A file that is missing or broken raises LoadError, and the dictionary
        stays as it was, staged edits included.
        """
        with native.LOCK:
            self._check_open()
            _check_readable(self._path)
            with self._call() as call, _working_directory(self._path):
                count = call.lib.VInitial(None, native.LOAD_ALL)
                printed = call.take()
            if count == 0 and printed:
                raise LoadError(
                    f"cannot load the dictionary in {self._path} again: " + "; ".join(printed)
                )
            if printed:
                warnings.warn("; ".join(printed), LibraryWarning, stacklevel=2)
            self._generation = next(_generations)
            self._count = int(count)
            self._staged = 0
            return self._count

    def export(self) -> list[Record]:
        """Every record, in id order, as the library exports them to Veltra.txt.

        Records with a staged edit would be left out, so this refuses while edits are staged.
        """
        with tempfile.TemporaryDirectory() as folder, self._call() as call:
            if self._staged:
                raise VeltraError(
                    f"{self._staged} edits are staged; commit() them before exporting"
                )
            with _working_directory(folder):
                call.lib.VExportVeltra()
            with open(os.path.join(folder, EXPORT_FILE), "rb") as file:
                text = file.read()
        return [self._from_unit(unit) for unit in split_units(text)]


def _sibling_codes(nodes: list[TreeNode]) -> list[DrawCode]:
    """Each node's mark: HAS_SIBLING when a later node of its depth follows before the walk
    climbs above it."""
    codes = [DrawCode.LAST_SIBLING] * len(nodes)
    last_at_depth: dict[int, int] = {}
    for index, node in enumerate(nodes):
        for deeper in [d for d in last_at_depth if d > node.depth]:
            del last_at_depth[deeper]
        if node.depth in last_at_depth:
            codes[last_at_depth[node.depth]] = DrawCode.HAS_SIBLING
        last_at_depth[node.depth] = index
    return codes
