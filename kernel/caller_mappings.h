// Mappings of kernel memory into the processes that ask for them: a card's
// buffer block and the request ring, made in the caller's own context and
// recorded with the file object the request came on.
//
// A file maps each block once; asking again returns the same address. A
// mapping is undone only by the file that made it (IOCTL_UNMAP_RING for the
// ring) and in any case at the file's cleanup, in its process.
#pragma once

#include <ntddk.h>

namespace quenphys {

// What a mapping shows: a card's buffer block, or the ring.
inline constexpr LONG kRingMapping = -1;

struct FileContext;

// IRP_MJ_CREATE and IRP_MJ_CLOSE: the record of one file.
NTSTATUS create_file_context(PFILE_OBJECT file);
void free_file_context(PFILE_OBJECT file);

// Maps the pages `mdl` describes into the calling process (the one whose
// request is being dispatched), or returns this file's earlier mapping of
// `what`. The address there, or null when it cannot be mapped.
PVOID map_into_caller(PFILE_OBJECT file, LONG what, PMDL mdl);
// Undoes this file's mapping of `what` at `address`; false when it made none there.
bool unmap_from_caller(PFILE_OBJECT file, LONG what, PVOID address);
// Cleanup: undoes every mapping the file made (in its process; when the
// process is gone, so are its mappings, and they are forgotten).
void unmap_all(PFILE_OBJECT file);

}  // namespace quenphys
