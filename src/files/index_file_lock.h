// index_file_lock.h: one commit at a time for each Veltra.idx, and none over another's work.
//
// Several processes may load the same dictionary (two editor windows, an editor and a script).
// A commit writes Veltra.idx only while it holds an exclusive lock on the lock file beside it,
// "Veltra.idx.lock", and only when Veltra.idx is still the file its engine loaded: another
// process's commit since then would otherwise be undone without a word. Holding the lock from
// that check until the new file has taken its place serializes commits that meet, so that
// neither's write is lost: the second sees the first's file and refuses.
//
// "Still the file loaded" means the same identity (size, modification time, device, inode), or
// failing that the same bytes: a file replaced by an equal copy, or by a commit that changed
// nothing, holds nothing this commit would lose. A missing Veltra.idx holds nothing either.
// The lock file is left in place; removing it would let two processes lock different files.
#pragma once

#include <optional>

#include "files/image.h"
#include "platform/env.h"

namespace veltra {

constexpr char kIndexLockFile[] = "Veltra.idx.lock";

// The line a commit prints when another process has replaced Veltra.idx since it was loaded.
inline constexpr char kMsgChangedByAnotherProcess[] =
    "Veltra.idx was changed by another process since it was loaded; reload and stage the edits "
    "again.";

// Under the lock: when Veltra.idx is still the file that loaded holds the bytes of (origin: its
// identity, if known), removes the temporary files that killed commits left beside it and
// replaces it by image, then sets *origin to the identity of the new file. False, after one
// line on standard output, when the lock cannot be had ("Can't open Veltra.idx.lock."), when
// another process has changed the file (kMsgChangedByAnotherProcess), or when the new file
// cannot be written ("Can't open Veltra.idx." or "Can't close file."); Veltra.idx is then as it
// was, and no temporary file of this call is left.
bool ReplaceLoadedImage(const Image& loaded, const FileBuffer& image,
                        std::optional<FileIdentity>* origin);

}  // namespace veltra
