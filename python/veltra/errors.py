"""The exceptions and the warning the binding raises."""

from __future__ import annotations

__all__ = [
    "VeltraError",
    "LibraryNotFoundError",
    "AlreadyOpenError",
    "ClosedError",
    "LoadError",
    "CommitError",
    "ChangedOnDiskError",
    "RefusedUnit",
    "StaleRecordError",
    "RecordNotFoundError",
    "UnknownNameError",
    "DefError",
    "LibraryWarning",
    "STORED_OTHERWISE",
]

# The kind of DefError for a DEF the library would store otherwise than written.
STORED_OTHERWISE = "stored-otherwise"


class VeltraError(Exception):
    """Base of every error the binding raises on its own account."""


class LibraryNotFoundError(VeltraError, OSError):
    """libveltra.so could not be loaded from any of the places looked at."""


class AlreadyOpenError(VeltraError, RuntimeError):
    """A Dictionary is already open in this process; the library holds only one."""


class ClosedError(VeltraError, ValueError):
    """The Dictionary was closed."""


class LoadError(VeltraError):
    """The library refused the dictionary's files; the text is what it said."""


class CommitError(VeltraError):
    """The commit did not complete; the staged edits and Veltra.idx are as they were."""


class ChangedOnDiskError(CommitError):
    """Another process committed to the dictionary after it was loaded here; committing over its
    file would undo that commit, so nothing was written. reload() loads the other process's
    change (dropping the edits staged here, which are then staged again)."""


class RefusedUnit(VeltraError, ValueError):
    """The library would not stage an edit. reason says why; def_error is set for a bad DEF."""

    def __init__(self, reason: str, def_error: DefError | None = None) -> None:
        super().__init__(reason)
        self.reason = reason
        self.def_error = def_error


class StaleRecordError(VeltraError, LookupError):
    """A Record read before a commit was passed after it: record ids change at every commit."""


class RecordNotFoundError(VeltraError, LookupError):
    """No current record has that id (outside 1 to the record count, or deleted)."""


class UnknownNameError(VeltraError, LookupError):
    """A name given as a sememe is not in the dictionary's name table."""


class DefError(VeltraError, ValueError):
    """An error found in a DEF text by Dictionary.verify.

    start and end delimit the faulty part in characters of def_text (def_text[start:end] is
    text); byte_position and byte_length are its span in GBK bytes (for the library's errors,
    the library's own span). message says what is wrong when the kind alone does not: for
    "stored-otherwise", why and the forms written and stored, over several lines.
    """

    def __init__(
        self,
        def_text: str,
        start: int,
        end: int,
        byte_position: int,
        byte_length: int,
        kind: str,
        message: str = "",
    ) -> None:
        self.def_text = def_text
        self.start = start
        self.end = end
        self.byte_position = byte_position
        self.byte_length = byte_length
        self.kind = kind
        self.message = message
        self.text = def_text[start:end]
        super().__init__(f"{kind} at character {start}: {message or repr(self.text)}")


class LibraryWarning(UserWarning):
    """Something the library printed during a call that otherwise succeeded."""
