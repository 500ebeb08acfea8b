/*
 * Keeps, with a file object, a locked list of the views made through it in user processes, so that
 * a block is mapped once per file and process and can be undone later. `FsContext` carries the
 * list from create_file_context to the other functions. Mapping and unmapping act on the current
 * process, so they have to be called in the requester's context. unmap_all must run before
 * free_file_context, which frees leftover records without unmapping their views.
 */
#include "caller_mappings.h"

#include <new>

#include "quenphys.h"

namespace quenphys {

// One view, looked up by `what` and `process` together; `address` and `mdl` are kept because
// MmUnmapLockedPages needs both.
struct Mapping {
  LIST_ENTRY link;
  LONG what;
  PEPROCESS process;
  PVOID address;
  PMDL mdl;
};

struct FileContext {
  FAST_MUTEX lock;
  LIST_ENTRY mappings;
};

namespace {

FileContext* context_of(PFILE_OBJECT file) { return file ? static_cast<FileContext*>(file->FsContext) : nullptr; }

Mapping* find(FileContext* context, LONG what, PEPROCESS process) {
  for (PLIST_ENTRY e = context->mappings.Flink; e != &context->mappings; e = e->Flink) {
    Mapping* m = CONTAINING_RECORD(e, Mapping, link);
    if (m->what == what && m->process == process) return m;
  }
  return nullptr;
}

}  // namespace

NTSTATUS create_file_context(PFILE_OBJECT file) {
  if (!file) return STATUS_SUCCESS;
  // A FAST_MUTEX has to live in nonpaged memory.
  void* block = ExAllocatePoolWithTag(NonPagedPool, sizeof(FileContext), kPoolTag);
  if (!block) return STATUS_INSUFFICIENT_RESOURCES;
  auto* context = new (block) FileContext;
  ExInitializeFastMutex(&context->lock);
  InitializeListHead(&context->mappings);
  file->FsContext = context;
  return STATUS_SUCCESS;
}

void free_file_context(PFILE_OBJECT file) {
  FileContext* context = context_of(file);
  if (!context) return;
  while (!IsListEmpty(&context->mappings))
    ExFreePool(CONTAINING_RECORD(RemoveHeadList(&context->mappings), Mapping, link));
  ExFreePool(context);
  file->FsContext = nullptr;
}

PVOID map_into_caller(PFILE_OBJECT file, LONG what, PMDL mdl) {
  FileContext* context = context_of(file);
  if (!context || !mdl) return nullptr;
  PEPROCESS process = IoGetCurrentProcess();
  ExAcquireFastMutex(&context->lock);
  PVOID address = nullptr;
  // Searching and inserting under one hold of the lock keeps two threads of a process from each
  // mapping the same block.
  if (Mapping* earlier = find(context, what, process)) {
    address = earlier->address;
  } else if (auto* m = static_cast<Mapping*>(ExAllocatePoolWithTag(NonPagedPool, sizeof(Mapping), kPoolTag))) {
    try {
      // For UserMode a failure raises an exception instead of returning null. The record was
      // allocated first, so a view that succeeds can be recorded.
      address = MmMapLockedPagesSpecifyCache(mdl, UserMode, MmNonCached, nullptr, FALSE, NormalPagePriority);
    } catch (const ntos::StructuredException&) {
      address = nullptr;
    }
    if (address) {
      *m = Mapping{{}, what, process, address, mdl};
      InsertTailList(&context->mappings, &m->link);
    } else {
      ExFreePool(m);
    }
  }
  ExReleaseFastMutex(&context->lock);
  return address;
}

bool unmap_from_caller(PFILE_OBJECT file, LONG what, PVOID address) {
  FileContext* context = context_of(file);
  if (!context) return false;
  ExAcquireFastMutex(&context->lock);
  Mapping* m = find(context, what, IoGetCurrentProcess());
  if (m && m->address == address) {
    // Once unlinked, the record belongs to this call alone, so unmapping and freeing can follow
    // after the lock is released.
    RemoveEntryList(&m->link);
  } else {
    m = nullptr;
  }
  ExReleaseFastMutex(&context->lock);
  if (!m) return false;
  MmUnmapLockedPages(m->address, m->mdl);
  ExFreePool(m);
  return true;
}

void unmap_all(PFILE_OBJECT file) {
  FileContext* context = context_of(file);
  if (!context) return;
  PEPROCESS process = IoGetCurrentProcess();
  ExAcquireFastMutex(&context->lock);
  while (!IsListEmpty(&context->mappings)) {
    Mapping* m = CONTAINING_RECORD(RemoveHeadList(&context->mappings), Mapping, link);
    // Cleanup after the process went away runs in no process of its own:
    // the views went with the process.
    if (m->process == process) MmUnmapLockedPages(m->address, m->mdl);
    ExFreePool(m);
  }
  ExReleaseFastMutex(&context->lock);
}

}  // namespace quenphys
