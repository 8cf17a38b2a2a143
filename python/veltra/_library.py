"""Finding and loading libveltra, its prototypes, and capturing what it prints.

Everything here talks to the C library; nothing above this module sees ctypes.
"""

from __future__ import annotations

import atexit
import ctypes
import ctypes.util
import os
import sys
import tempfile
import threading
from collections.abc import Iterator
from pathlib import Path

from .errors import LibraryNotFoundError

# Sizes and codes of include/veltra.h.
MAX_HITS = 4500
GROUP_IDS = 255
MAX_GROUPS = 4500
ITEM_BUFFER_SIZE = 4096
MAX_UNIT_LENGTH = 4095
DITTO_IDS = 65535
DITTO_WORD_IDS = 4500
TREE_POSITIONS = 16
TREE_COUNT = 11
TREE_END = 255

LOAD_ALL = 0x01
ENGLISH = 0x100
OP_APPEND = 0x00000000
OP_MODIFY = 0x80000000
OP_DELETE = 0xFFFFFFFF
ITEM_RECORD = 0

LIBRARY_ENV = "VELTRA_LIBRARY"
LIBRARY_FILE = "libveltra.so"


class HitList(ctypes.Structure):
    _fields_ = [
        ("record_area", ctypes.c_void_p),
        ("count", ctypes.c_int32),
        ("ids", ctypes.c_int32 * MAX_HITS),
    ]


class HitGroup(ctypes.Structure):
    _fields_ = [
        ("count", ctypes.c_int32),
        ("source", ctypes.c_int32),
        ("ids", ctypes.c_int32 * GROUP_IDS),
    ]


_I32 = ctypes.c_int32
_P_I32 = ctypes.POINTER(ctypes.c_int32)
_PROTOTYPES = {
    "VInitial": (_I32, [ctypes.c_char_p, ctypes.c_ubyte]),
    "VSearchWord": (_I32, [ctypes.c_char_p, ctypes.POINTER(HitList), _I32]),
    "VSearchDEF": (_I32, [ctypes.c_char_p, ctypes.POINTER(HitGroup), _I32]),
    "VSearchRelative": (_I32, [ctypes.c_char_p, ctypes.POINTER(HitGroup), _I32]),
    "VGetItem": (ctypes.c_char_p, [ctypes.c_uint32, ctypes.c_ubyte, ctypes.c_char_p]),
    "VSameRecordID": (_I32, [ctypes.c_char_p]),
    "VGetUnDittoDEF": (_I32, [_I32, ctypes.c_char_p, _P_I32]),
    "VGetUnDittoWord": (_I32, [_I32, _I32, _P_I32]),
    "VStatItemCount": (_I32, [ctypes.c_uint16]),
    "VVerifyDEF": (ctypes.c_ubyte, [ctypes.c_char_p, _I32, _P_I32, _P_I32]),
    "VSaveTempUnit": (ctypes.c_ubyte, [ctypes.c_char_p, ctypes.c_uint16, ctypes.c_uint32]),
    "VCommitUpdatedUnit": (_I32, []),
    "VExportVeltra": (None, []),
    "VPutNewTree": (None, [_I32]),
    "VNextTreeNodeDepth": (_I32, []),
    "VGetNewNode": (ctypes.c_char_p, []),
    "VLocateNode": (ctypes.c_ubyte, [_I32, _P_I32, _P_I32, ctypes.c_char_p]),
    "VExportTree": (ctypes.c_ubyte, [_I32]),
    "VSaveOntologyTree": (None, [ctypes.c_char_p]),
}

# The engine is one per process, so is everything guarding it. Reentrant, so that a
# Dictionary method may call another while holding it.
LOCK = threading.RLock()

_library: ctypes.CDLL | None = None
_capture: StdoutCapture | None = None


def _candidates() -> Iterator[str]:
    """Where to look for the library, in order (VELTRA_LIBRARY alone when it is set)."""
    named = os.environ.get(LIBRARY_ENV)
    if named:
        yield named
        return
    # From a checkout: python/veltra/ sits two levels below the repository's root. An
    # installed copy has no repository around it, and looks nowhere near where it lies.
    root = Path(__file__).resolve().parents[2]
    checkout = root / "build" / LIBRARY_FILE
    if (root / "include" / "veltra.h").is_file() and checkout.is_file():
        yield str(checkout)
    yield ctypes.util.find_library("veltra") or LIBRARY_FILE


def library() -> ctypes.CDLL:
    """The loaded library, with every export's prototype set; loaded on first use."""
    global _library
    with LOCK:
        if _library is not None:
            return _library
        tried = []
        for candidate in _candidates():
            try:
                lib = ctypes.CDLL(candidate)
            except OSError as error:
                tried.append(f"{candidate} ({error})")
                continue
            for name, (restype, argtypes) in _PROTOTYPES.items():
                function = getattr(lib, name)
                function.restype = restype
                function.argtypes = argtypes
            _library = lib
            return lib
        raise LibraryNotFoundError(
            f"cannot load the Veltra library; tried {'; '.join(tried)}. "
            f"Build it (scripts/test) or set {LIBRARY_ENV} to the path of {LIBRARY_FILE}."
        )


_libc = ctypes.CDLL(None)
_libc.fflush.argtypes = [ctypes.c_void_p]
_libc.fflush.restype = ctypes.c_int


class StdoutCapture:
    """Redirects file descriptor 1 to a private file while the library runs.

    The library prints its messages (GBK) through C stdio to standard output. On entry both
    Python's and C's buffers are flushed and descriptor 1 is pointed at a temporary file; on
    exit it is put back. take() hands over what was printed so far. Entries nest: only the
    outermost redirects. Use only while holding LOCK.
    """

    def __init__(self) -> None:
        self._file = tempfile.TemporaryFile()
        self._saved: int | None = None
        self.depth = 0

    def __enter__(self) -> StdoutCapture:
        self.depth += 1
        if self.depth > 1:
            return self
        for stream in (sys.stdout, sys.__stdout__):
            try:
                if stream is not None:
                    stream.flush()
            except (OSError, ValueError):
                pass
        _libc.fflush(None)
        self._empty()
        try:
            self._saved = os.dup(1)
        except OSError:
            self._saved = None  # descriptor 1 was closed; it is closed again afterwards
        os.dup2(self._file.fileno(), 1)
        return self

    def __exit__(self, *exc: object) -> None:
        self.depth -= 1
        if self.depth > 0:
            return
        _libc.fflush(None)
        if self._saved is None:
            os.close(1)
        else:
            os.dup2(self._saved, 1)
            os.close(self._saved)
            self._saved = None

    def take(self) -> bytes:
        """What the library printed and nobody took yet."""
        _libc.fflush(None)
        fd = self._file.fileno()
        size = os.lseek(fd, 0, os.SEEK_END)
        data = os.pread(fd, size, 0) if size else b""
        self._empty()
        return data

    def _empty(self) -> None:
        # Descriptor 1 shares this file's offset while redirected, so both restart at 0.
        fd = self._file.fileno()
        os.ftruncate(fd, 0)
        os.lseek(fd, 0, os.SEEK_SET)

    def close(self) -> None:
        self._file.close()


def capture() -> StdoutCapture:
    """The process's one capture of descriptor 1, made on first use."""
    global _capture
    with LOCK:
        if _capture is None:
            _capture = StdoutCapture()
            atexit.register(_capture.close)
        return _capture
