"""veltra: the Veltra bilingual concept dictionary from Python.

    import veltra

    with veltra.Dictionary("build/data/sample") as d:
        for record in d.search("医生", veltra.Mode.CHINESE_EXACT):
            print(record.id, record.w_c, record.w_e, record.def_text)

Text is str throughout; the binding converts to and from GBK, the library's encoding, and
raises UnicodeEncodeError for text GBK cannot hold. The binding loads libveltra.so through
ctypes from VELTRA_LIBRARY if set, else from the build folder of the checkout it lives in,
else from the system's library path. See Dictionary for the rules the library imposes: one
open dictionary per process, files read from the current directory, ids that change at
every commit.
"""

from . import errors, types
from .dictionary import Dictionary
from .errors import *  # noqa: F401,F403
from .types import *  # noqa: F401,F403

__version__ = "0.1.0"

__all__ = ["Dictionary", *errors.__all__, *types.__all__]
