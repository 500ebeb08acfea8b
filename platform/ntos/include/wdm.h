/* The kernel interface drivers are written against: I/O manager objects and
 * requests, Plug and Play and power, memory, HAL register access, DMA,
 * kernel synchronisation and time, the kernel registry and tracing.
 *
 * Drivers are C++ here. Three differences from a Windows build:
 *  - wide strings are char16_t: write u"..." (RTL_CONSTANT_STRING(u"...")).
 *  - structured exception handling is C++: ProbeForRead/ProbeForWrite and
 *    ExRaiseStatus throw ntos::StructuredException, so a driver writes
 *      try { ProbeForWrite(p, n, 4); ... }
 *      catch (const ntos::StructuredException& e) { status = e.code; }
 *  - register windows from MmMapIoSpace are reached only through
 *    READ_REGISTER_ULONG / WRITE_REGISTER_ULONG, never by dereferencing. */
#pragma once

#include <windef.h>
#include <winioctl.h>
#include <winnt.h>

#include <ntstatus.h>

#ifdef __cplusplus
#include <cstdint>
#endif

#define NTAPI
// Default visibility keeps these symbols exported even when a library is built with hidden
// visibility.
#define NTKERNELAPI __attribute__((visibility("default")))
#define NTHALAPI __attribute__((visibility("default")))
#define FASTCALL
#define IN
#define OUT
#define OPTIONAL
// The cast to void counts as a use, which silences the unused-parameter warning without generating
// code.
#define UNREFERENCED_PARAMETER(P) ((void)(P))

typedef char CCHAR;
typedef short CSHORT;
typedef CHAR* PCHAR;
typedef ULONG* PULONG;
typedef ULONG LOGICAL;
typedef UCHAR KIRQL;
typedef KIRQL* PKIRQL;
typedef CCHAR KPROCESSOR_MODE;
// The lock is one pointer-sized word in the caller's own storage, and needs KeInitializeSpinLock
// before its first use.
typedef ULONG_PTR KSPIN_LOCK;
typedef KSPIN_LOCK* PKSPIN_LOCK;
typedef LARGE_INTEGER PHYSICAL_ADDRESS;
typedef PHYSICAL_ADDRESS* PPHYSICAL_ADDRESS;
typedef ULONG DEVICE_TYPE;
typedef ULONG KAFFINITY;
typedef LONG KPRIORITY;

#define PASSIVE_LEVEL 0
#define LOW_LEVEL 0
#define APC_LEVEL 1
#define DISPATCH_LEVEL 2
#define HIGH_LEVEL 31

typedef enum _MODE { KernelMode, UserMode, MaximumMode } MODE;

#define IO_NO_INCREMENT 0
#define IO_SOUND_INCREMENT 8

/* Strings */

typedef struct _UNICODE_STRING {
  USHORT Length;        /* bytes, without a terminator */
  USHORT MaximumLength; /* bytes */
  // Need not end in a NUL, so take the character count from Length / 2 instead of scanning for a
  // terminator.
  PWSTR Buffer;
} UNICODE_STRING, *PUNICODE_STRING;
typedef const UNICODE_STRING* PCUNICODE_STRING;

typedef struct _STRING {
  USHORT Length;
  USHORT MaximumLength;
  PCHAR Buffer;
} STRING, ANSI_STRING, *PSTRING, *PANSI_STRING;

// Works on arrays and literals only, because it relies on sizeof: u"abc" occupies 8 bytes, giving
// Length 6 and MaximumLength 8. A pointer would yield its own size, whatever the text. The cast
// drops const, so a string made from a literal must not be written through.
#define RTL_CONSTANT_STRING(s) \
  { (USHORT)(sizeof(s) - sizeof((s)[0])), (USHORT)sizeof(s), (PWSTR)(s) }

/* GUIDs */

#ifndef GUID_DEFINED
#define GUID_DEFINED
// 4 + 2 + 2 + 8 bytes leave no padding, which is what lets IsEqualGUID compare two of them with
// memcmp.
typedef struct _GUID {
  ULONG Data1;
  USHORT Data2;
  USHORT Data3;
  UCHAR Data4[8];
} GUID;
#endif
typedef GUID* LPGUID;
typedef const GUID* LPCGUID;
#ifndef DEFINE_GUID
// The constant is static, so each source file using the macro gets its own copy: compare GUIDs by
// value, not by address.
#define DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
  static const GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}
#endif

/* Lists */

typedef struct _SINGLE_LIST_ENTRY {
  struct _SINGLE_LIST_ENTRY* Next;
} SINGLE_LIST_ENTRY, *PSINGLE_LIST_ENTRY;

// Steps back from a member to the structure around it: a field at offset 0x20 found at 0x1020
// gives 0x1000. The PCHAR cast makes the subtraction count bytes. The address must really be that
// field of that type, as nothing checks it.
#define CONTAINING_RECORD(address, type, field) ((type*)((PCHAR)(address) - offsetof(type, field)))

// Lists are circular and the head is a link without a record. An empty list is a head pointing at
// itself, so a head must be initialised before any other list call, which would otherwise follow
// wild pointers.
static inline void InitializeListHead(PLIST_ENTRY head) { head->Flink = head->Blink = head; }
static inline BOOLEAN IsListEmpty(const LIST_ENTRY* head) { return head->Flink == head; }
// Joins the two neighbours and returns TRUE when they are the same link, meaning only the head is
// left. With head H and entries A and B, removing A gives FALSE (B and H differ); removing B then
// gives TRUE. The removed entry keeps its old pointers, so removing it twice would write into
// links that may have changed since.
static inline BOOLEAN RemoveEntryList(PLIST_ENTRY entry) {
  PLIST_ENTRY flink = entry->Flink, blink = entry->Blink;
  blink->Flink = flink;
  flink->Blink = blink;
  return flink == blink;
}
// On an empty list this returns the head itself, not NULL. Test IsListEmpty first, under the same
// lock, or CONTAINING_RECORD will make a record out of the head.
static inline PLIST_ENTRY RemoveHeadList(PLIST_ENTRY head) {
  PLIST_ENTRY entry = head->Flink;
  RemoveEntryList(entry);
  return entry;
}
// Together with RemoveHeadList this forms a first-in, first-out queue. On an empty list the old
// Blink is the head, so both of the head's pointers end up at the entry and no special case is
// needed. The list functions take no lock; callers sharing a list must serialise them.
static inline void InsertTailList(PLIST_ENTRY head, PLIST_ENTRY entry) {
  PLIST_ENTRY blink = head->Blink;
  entry->Flink = head;
  entry->Blink = blink;
  blink->Flink = entry;
  head->Blink = entry;
}
// The entry becomes the next one RemoveHeadList returns, which suits putting back a request that
// was just taken off.
static inline void InsertHeadList(PLIST_ENTRY head, PLIST_ENTRY entry) {
  PLIST_ENTRY flink = head->Flink;
  entry->Flink = flink;
  entry->Blink = head;
  flink->Blink = entry;
  head->Flink = entry;
}

/* Object attributes (kernel registry names) */

#define OBJ_INHERIT 0x00000002L
#define OBJ_PERMANENT 0x00000010L
#define OBJ_EXCLUSIVE 0x00000020L
// These are separate bits meant to be ORed: OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE is 0x240.
#define OBJ_CASE_INSENSITIVE 0x00000040L
#define OBJ_OPENIF 0x00000080L
#define OBJ_KERNEL_HANDLE 0x00000200L

typedef struct _OBJECT_ATTRIBUTES {
  ULONG Length;
  // With a NULL root, ObjectName is a full path; otherwise it is relative to this open key or
  // directory.
  HANDLE RootDirectory;
  PUNICODE_STRING ObjectName;
  ULONG Attributes;
  PVOID SecurityDescriptor;
  PVOID SecurityQualityOfService;
} OBJECT_ATTRIBUTES, *POBJECT_ATTRIBUTES;

// Stores the pointers as given, so the name string must stay valid until the call that uses the
// attributes has returned. Note the argument order: attributes come before the root. The argument
// p is evaluated six times and must have no side effects; the do/while makes the macro a single
// statement after an if.
#define InitializeObjectAttributes(p, n, a, r, s) \
  do {                                            \
    (p)->Length = sizeof(OBJECT_ATTRIBUTES);      \
    (p)->RootDirectory = (r);                     \
    (p)->Attributes = (a);                        \
    (p)->ObjectName = (n);                        \
    (p)->SecurityDescriptor = (s);                \
    (p)->SecurityQualityOfService = NULL;         \
  } while (0)

typedef struct _IO_STATUS_BLOCK {
  // Status and Pointer share storage, so only one of them is meaningful at a time.
  union {
    NTSTATUS Status;
    PVOID Pointer;
  };
  // For transfers this holds the number of bytes moved, and it is pointer-sized because some
  // requests return a pointer here.
  ULONG_PTR Information;
} IO_STATUS_BLOCK, *PIO_STATUS_BLOCK;

/* Dispatcher objects: kernel events */

typedef enum _EVENT_TYPE { NotificationEvent, SynchronizationEvent } EVENT_TYPE;
// WaitAll is 0 and WaitAny is 1, so passing TRUE in the hope of waiting for all would select
// WaitAny.
typedef enum _WAIT_TYPE { WaitAll, WaitAny } WAIT_TYPE;
typedef enum _KWAIT_REASON { Executive, FreePage, PageIn, PoolAllocation, DelayExecution, Suspended, UserRequest } KWAIT_REASON;

typedef struct _DISPATCHER_HEADER {
  UCHAR Type;
  UCHAR Absolute;
  UCHAR Size;
  UCHAR Inserted;
  volatile LONG SignalState;
  // A list head refers to itself by address when empty, so an initialised object must not be
  // copied or moved.
  LIST_ENTRY WaitListHead;
} DISPATCHER_HEADER;

// The header is the first member, so a pointer to the event is also a pointer to its header; the
// wait calls take a plain PVOID.
typedef struct _KEVENT {
  DISPATCHER_HEADER Header;
} KEVENT, *PKEVENT, *PRKEVENT;

/* Deferred procedure calls and timers. A timer here is not a wait object: it
   only queues its DPC. Timers expire on the machine's clock tick (once a
   millisecond, right after the cards ran), and their DPCs run one at a time on
   the clock's thread. */
struct _KDPC;
typedef VOID(NTAPI* PKDEFERRED_ROUTINE)(struct _KDPC* Dpc, PVOID DeferredContext, PVOID SystemArgument1,
                                        PVOID SystemArgument2);
typedef struct _KDPC {
  UCHAR Type;
  UCHAR Importance;
  volatile USHORT Number;
  LIST_ENTRY DpcListEntry;
  PKDEFERRED_ROUTINE DeferredRoutine;
  PVOID DeferredContext;
  PVOID SystemArgument1;
  PVOID SystemArgument2;
  volatile PVOID DpcData;
} KDPC, *PKDPC, *PRKDPC;

typedef struct _KTIMER {
  DISPATCHER_HEADER Header;
  ULONGLONG DueTime; /* interrupt time, 100 ns units */
  LIST_ENTRY TimerListEntry;
  struct _KDPC* Dpc;
  LONG Period; /* milliseconds; 0 fires once */
  BOOLEAN BeforeCards; /* set with KeSetTimerBeforeCards */
} KTIMER, *PKTIMER, *PRKTIMER;

// Opaque storage for a wait. By the WDM contract, a wait on more than THREAD_WAIT_OBJECTS objects
// needs a caller-supplied array with one block per object.
typedef struct _KWAIT_BLOCK {
  PVOID Reserved[6];
} KWAIT_BLOCK, *PKWAIT_BLOCK;
#define THREAD_WAIT_OBJECTS 3
#define MAXIMUM_WAIT_OBJECTS 64

// Needs ExInitializeFastMutex before first use. It is not recursive: an owner that acquires it
// again waits for itself.
typedef struct _FAST_MUTEX {
  volatile LONG Count;
  PVOID Owner;
  ULONG Contention;
  KEVENT Event;
  ULONG OldIrql;
} FAST_MUTEX, *PFAST_MUTEX;

/* Pool */

typedef enum _POOL_TYPE {
  NonPagedPool,
  PagedPool,
  NonPagedPoolMustSucceed,
  DontUseThisType,
  NonPagedPoolCacheAligned,
  PagedPoolCacheAligned,
  NonPagedPoolCacheAlignedMustS
} POOL_TYPE;

/* Memory */

#define PAGE_SIZE 0x1000
// Must agree with PAGE_SIZE (1 << 12 = 0x1000), since the macros below mix shifting by one with
// masking by the other.
#define PAGE_SHIFT 12L
// The mask works because the page size is a power of two: 0x12345 gives 0x345.
#define BYTE_OFFSET(Va) ((ULONG)((ULONG_PTR)(Va) & (PAGE_SIZE - 1)))
// Rounds down: 0x12345 gives 0x12000. The mask is widened to pointer size before it is inverted,
// so the high address bits survive.
#define PAGE_ALIGN(Va) ((PVOID)((ULONG_PTR)(Va) & ~(ULONG_PTR)(PAGE_SIZE - 1)))
// Rounds up: 0 stays 0, 1 becomes 0x1000, 0x1000 stays and 0x1001 becomes 0x2000. A size within
// 0xFFF of the largest value would wrap round to 0.
#define ROUND_TO_PAGES(Size) (((ULONG_PTR)(Size) + PAGE_SIZE - 1) & ~(ULONG_PTR)(PAGE_SIZE - 1))
// Counts the pages a range touches, adding whole pages and in-page remainders separately so that
// the sum cannot overflow. Two bytes at 0x1FFF give 0 + ((0xFFF + 2 + 0xFFF) >> 12) = 2, because
// they straddle a boundary. Zero bytes give 0 at a page start but 1 elsewhere. Both arguments are
// evaluated more than once.
#define ADDRESS_AND_SIZE_TO_SPAN_PAGES(Va, Size) \
  ((ULONG)((((ULONG_PTR)(Size)) >> PAGE_SHIFT) + ((BYTE_OFFSET(Va) + BYTE_OFFSET(Size) + PAGE_SIZE - 1) >> PAGE_SHIFT)))

typedef enum _MEMORY_CACHING_TYPE {
  MmNonCached = 0,
  MmCached = 1,
  MmWriteCombined = 2,
  MmHardwareCoherentCached,
  MmNonCachedUnordered,
  MmUSWCCached,
  MmMaximumCacheType
} MEMORY_CACHING_TYPE;

typedef enum _MM_PAGE_PRIORITY { LowPagePriority, NormalPagePriority = 16, HighPagePriority = 32 } MM_PAGE_PRIORITY;
typedef enum _LOCK_OPERATION { IoReadAccess, IoWriteAccess, IoModifyAccess } LOCK_OPERATION;

// Only declared here, so drivers can hold and compare process pointers but cannot look inside
// them.
struct _EPROCESS;
typedef struct _EPROCESS* PEPROCESS;
struct _ETHREAD;
typedef struct _ETHREAD* PETHREAD;

/* A memory descriptor list: a range of memory the I/O manager can map.
 * (The page frame array of a Windows MDL is not kept.) */
typedef struct _MDL {
  // Links further descriptors of the same request; the byte count covers this one alone.
  struct _MDL* Next;
  CSHORT Size;
  CSHORT MdlFlags;
  PEPROCESS Process;
  // By WDM convention this is meaningful only while MdlFlags says the memory is mapped or comes
  // from nonpaged pool; obtain it through MmGetSystemAddressForMdlSafe.
  PVOID MappedSystemVa;
  PVOID StartVa;
  ULONG ByteCount;
  ULONG ByteOffset;
} MDL, *PMDL;

#define MDL_MAPPED_TO_SYSTEM_VA 0x0001
#define MDL_PAGES_LOCKED 0x0002
#define MDL_SOURCE_IS_NONPAGED_POOL 0x0004
#define MDL_ALLOCATED_FIXED_SIZE 0x0008
#define MDL_PARTIAL 0x0010
#define MDL_IO_SPACE 0x0800

#define MmGetMdlByteCount(Mdl) ((Mdl)->ByteCount)
#define MmGetMdlByteOffset(Mdl) ((Mdl)->ByteOffset)
// The address is kept in two parts: StartVa 0x12000 and ByteOffset 0x345 give 0x12345. It belongs
// to the address space the buffer was described in, so use the system mapping to touch the data
// from elsewhere.
#define MmGetMdlVirtualAddress(Mdl) ((PVOID)((PCHAR)((Mdl)->StartVa) + (Mdl)->ByteOffset))

/* Resources of a started device */

typedef enum _INTERFACE_TYPE {
  InterfaceTypeUndefined = -1,
  // Counting resumes from -1, so Internal is 0 and PCIBus is 5. A zero-filled structure therefore
  // reads as Internal, not as undefined.
  Internal,
  Isa,
  Eisa,
  MicroChannel,
  TurboChannel,
  PCIBus,
  VMEBus,
  NuBus,
  PCMCIABus,
  CBus,
  MPIBus,
  MPSABus,
  ProcessorInternal,
  InternalPowerBus,
  PNPISABus,
  PNPBus,
  MaximumInterfaceType
} INTERFACE_TYPE, *PINTERFACE_TYPE;

#define CmResourceTypeNull 0
#define CmResourceTypePort 1
#define CmResourceTypeInterrupt 2
#define CmResourceTypeMemory 3
#define CmResourceTypeDma 4
#define CmResourceTypeDeviceSpecific 5
#define CmResourceTypeBusNumber 6

typedef enum _CM_SHARE_DISPOSITION {
  CmResourceShareUndetermined,
  CmResourceShareDeviceExclusive,
  CmResourceShareDriverExclusive,
  CmResourceShareShared
} CM_SHARE_DISPOSITION;

// The two zero values cannot be tested with &. An interrupt is level-sensitive when the LATCHED
// bit is clear, and the meaning of Flags depends on the descriptor's Type.
#define CM_RESOURCE_MEMORY_READ_WRITE 0x0000
#define CM_RESOURCE_INTERRUPT_LEVEL_SENSITIVE 0x0000
#define CM_RESOURCE_INTERRUPT_LATCHED 0x0001

#pragma pack(push, 4)
// Packing to 4 bytes puts the union at offset 4 although its addresses are 64-bit: 4 + 12 gives 16
// bytes per descriptor, where natural alignment would pad it to 24. Code that walks or builds
// these arrays depends on that stride.
typedef struct _CM_PARTIAL_RESOURCE_DESCRIPTOR {
  UCHAR Type;
  UCHAR ShareDisposition;
  USHORT Flags;
  // Type selects the member to read: CmResourceTypeMemory goes with Memory,
  // CmResourceTypeInterrupt with Interrupt. Check it first, as the members overlap.
  union {
    struct {
      PHYSICAL_ADDRESS Start;
      ULONG Length;
    } Generic;
    struct {
      PHYSICAL_ADDRESS Start;
      ULONG Length;
    } Port;
    struct {
      ULONG Level;
      ULONG Vector;
      KAFFINITY Affinity;
    } Interrupt;
    struct {
      PHYSICAL_ADDRESS Start;
      ULONG Length;
    } Memory;
    struct {
      ULONG Channel;
      ULONG Port;
      ULONG Reserved1;
    } Dma;
    struct {
      ULONG DataSize;
      ULONG Reserved1;
      ULONG Reserved2;
    } DeviceSpecificData;
  } u;
} CM_PARTIAL_RESOURCE_DESCRIPTOR, *PCM_PARTIAL_RESOURCE_DESCRIPTOR;
#pragma pack(pop)

typedef struct _CM_PARTIAL_RESOURCE_LIST {
  USHORT Version;
  USHORT Revision;
  ULONG Count;
  // Really Count entries long; the 1 is only a placeholder. Compute the size from the offset: two
  // descriptors need 8 + 2 * 16 = 40 bytes.
  CM_PARTIAL_RESOURCE_DESCRIPTOR PartialDescriptors[1];
} CM_PARTIAL_RESOURCE_LIST, *PCM_PARTIAL_RESOURCE_LIST;

typedef struct _CM_FULL_RESOURCE_DESCRIPTOR {
  INTERFACE_TYPE InterfaceType;
  ULONG BusNumber;
  CM_PARTIAL_RESOURCE_LIST PartialResourceList;
} CM_FULL_RESOURCE_DESCRIPTOR, *PCM_FULL_RESOURCE_DESCRIPTOR;

typedef struct _CM_RESOURCE_LIST {
  ULONG Count;
  // Indexing beyond List[0] is valid only if the preceding entry holds exactly one partial
  // descriptor. Otherwise the next full descriptor starts after that entry's variable-length tail
  // and must be reached by pointer arithmetic.
  CM_FULL_RESOURCE_DESCRIPTOR List[1];
} CM_RESOURCE_LIST, *PCM_RESOURCE_LIST;

/* Power */

typedef enum _SYSTEM_POWER_STATE {
  // The numbers are one or more above the usual S-state names: working (S0) is 1, Sleeping3 is 4,
  // hibernate is 5 and shutdown is 6.
  PowerSystemUnspecified = 0,
  PowerSystemWorking,
  PowerSystemSleeping1,
  PowerSystemSleeping2,
  PowerSystemSleeping3,
  PowerSystemHibernate,
  PowerSystemShutdown,
  PowerSystemMaximum
} SYSTEM_POWER_STATE;

typedef enum _DEVICE_POWER_STATE {
  PowerDeviceUnspecified = 0,
  // D0 is 1 and D3 is 4, so a larger value means less power; do not use the D number itself.
  PowerDeviceD0,
  PowerDeviceD1,
  PowerDeviceD2,
  PowerDeviceD3,
  PowerDeviceMaximum
} DEVICE_POWER_STATE;

// The union carries no tag, so a POWER_STATE_TYPE has to travel with it. The value 4 is
// PowerSystemSleeping3 as a system state but PowerDeviceD3 as a device state.
typedef union _POWER_STATE {
  SYSTEM_POWER_STATE SystemState;
  DEVICE_POWER_STATE DeviceState;
} POWER_STATE;

typedef enum _POWER_STATE_TYPE { SystemPowerState, DevicePowerState } POWER_STATE_TYPE;

typedef enum _POWER_ACTION {
  PowerActionNone,
  PowerActionReserved,
  PowerActionSleep,
  PowerActionHibernate,
  PowerActionShutdown,
  PowerActionShutdownReset,
  PowerActionShutdownOff,
  PowerActionWarmEject
} POWER_ACTION;

/* Interfaces between drivers (IRP_MN_QUERY_INTERFACE) */

typedef VOID (*PINTERFACE_REFERENCE)(PVOID Context);
typedef VOID (*PINTERFACE_DEREFERENCE)(PVOID Context);

// The common start of every driver-to-driver interface. BUS_INTERFACE_STANDARD repeats these five
// fields in the same order, so a pointer to it can be passed as a PINTERFACE; reordering either
// one breaks that.
typedef struct _INTERFACE {
  USHORT Size;
  USHORT Version;
  // Belongs to the driver providing the interface; hand it back unchanged as the first argument of
  // the callbacks.
  PVOID Context;
  PINTERFACE_REFERENCE InterfaceReference;
  // Called once for each reference held, when the user is finished with the interface.
  PINTERFACE_DEREFERENCE InterfaceDereference;
} INTERFACE, *PINTERFACE;

// DataType values for GetBusData and SetBusData, choosing between configuration space and the
// expansion ROM.
#define PCI_WHICHSPACE_CONFIG 0x0
#define PCI_WHICHSPACE_ROM 0x52696350

// Declared at file scope because C would otherwise make a struct first named in a parameter list
// local to that prototype, and the types would not match the later definitions.
struct _DMA_ADAPTER;
struct _DEVICE_DESCRIPTION;
typedef BOOLEAN (*PTRANSLATE_BUS_ADDRESS)(PVOID Context, PHYSICAL_ADDRESS BusAddress, ULONG Length,
                                          PULONG AddressSpace, PPHYSICAL_ADDRESS TranslatedAddress);
typedef struct _DMA_ADAPTER* (*PGET_DMA_ADAPTER)(PVOID Context, struct _DEVICE_DESCRIPTION* DeviceDescriptor,
                                                 PULONG NumberOfMapRegisters);
/* Reads or writes `Length` bytes of the device's configuration space at
 * `Offset`; returns the number of bytes transferred. */
typedef ULONG (*PGET_SET_DEVICE_DATA)(PVOID Context, ULONG DataType, PVOID Buffer, ULONG Offset, ULONG Length);

typedef struct _BUS_INTERFACE_STANDARD {
  USHORT Size;
  USHORT Version;
  PVOID Context;
  PINTERFACE_REFERENCE InterfaceReference;
  PINTERFACE_DEREFERENCE InterfaceDereference;
  PTRANSLATE_BUS_ADDRESS TranslateBusAddress;
  PGET_DMA_ADAPTER GetDmaAdapter;
  // The setter comes before the getter and both have the same type, so swapping them in an
  // initialiser compiles without complaint.
  PGET_SET_DEVICE_DATA SetBusData;
  PGET_SET_DEVICE_DATA GetBusData;
} BUS_INTERFACE_STANDARD, *PBUS_INTERFACE_STANDARD;

// Declared here and defined once elsewhere, unlike the per-file copies that DEFINE_GUID makes.
WIN_BEGIN_DECLS
NTKERNELAPI extern const GUID GUID_BUS_INTERFACE_STANDARD;
WIN_END_DECLS

/* DMA */

#define DEVICE_DESCRIPTION_VERSION 0
#define DEVICE_DESCRIPTION_VERSION1 1
#define DEVICE_DESCRIPTION_VERSION2 2

typedef enum _DMA_WIDTH { Width8Bits, Width16Bits, Width32Bits, MaximumDmaWidth } DMA_WIDTH;
typedef enum _DMA_SPEED { Compatible, TypeA, TypeB, TypeC, TypeF, MaximumDmaSpeed } DMA_SPEED;

// Zero the whole structure before filling it in, so that options left unset read as FALSE.
typedef struct _DEVICE_DESCRIPTION {
  ULONG Version;
  BOOLEAN Master;
  BOOLEAN ScatterGather;
  BOOLEAN DemandMode;
  BOOLEAN AutoInitialize;
  BOOLEAN Dma32BitAddresses;
  BOOLEAN IgnoreCount;
  BOOLEAN Reserved1;
  BOOLEAN Dma64BitAddresses;
  ULONG BusNumber;
  ULONG DmaChannel;
  INTERFACE_TYPE InterfaceType;
  DMA_WIDTH DmaWidth;
  DMA_SPEED DmaSpeed;
  ULONG MaximumLength;
  ULONG DmaPort;
} DEVICE_DESCRIPTION, *PDEVICE_DESCRIPTION;

typedef struct _DMA_ADAPTER* PDMA_ADAPTER;
typedef VOID (*PPUT_DMA_ADAPTER)(PDMA_ADAPTER DmaAdapter);
// Gives the same memory two addresses: the return value is for the processor, and LogicalAddress
// is the one to program into the device. They are not interchangeable.
typedef PVOID (*PALLOCATE_COMMON_BUFFER)(PDMA_ADAPTER DmaAdapter, ULONG Length,
                                         PPHYSICAL_ADDRESS LogicalAddress, BOOLEAN CacheEnabled);
// Takes the length, both addresses and the cache setting exactly as they were at allocation.
typedef VOID (*PFREE_COMMON_BUFFER)(PDMA_ADAPTER DmaAdapter, ULONG Length, PHYSICAL_ADDRESS LogicalAddress,
                                    PVOID VirtualAddress, BOOLEAN CacheEnabled);

/* Only the common-buffer operations are provided; the others are NULL. */
typedef struct _DMA_OPERATIONS {
  ULONG Size;
  PPUT_DMA_ADAPTER PutDmaAdapter;
  PALLOCATE_COMMON_BUFFER AllocateCommonBuffer;
  PFREE_COMMON_BUFFER FreeCommonBuffer;
  // These slots are untyped, so calling one does not compile without a cast; they hold the table's
  // place for operations a driver may look for.
  PVOID AllocateAdapterChannel;
  PVOID FlushAdapterBuffers;
  PVOID FreeAdapterChannel;
  PVOID FreeMapRegisters;
  PVOID MapTransfer;
  PVOID GetDmaAlignment;
  PVOID ReadDmaCounter;
  PVOID GetScatterGatherList;
  PVOID PutScatterGatherList;
} DMA_OPERATIONS, *PDMA_OPERATIONS;

// Used through its table, with the adapter itself as first argument:
// adapter->DmaOperations->AllocateCommonBuffer(adapter, ...). Give it back with PutDmaAdapter,
// after freeing its common buffers.
typedef struct _DMA_ADAPTER {
  USHORT Version;
  USHORT Size;
  PDMA_OPERATIONS DmaOperations;
} DMA_ADAPTER;

/* I/O manager objects */

#define IO_TYPE_DRIVER 0x00000004
// Driver, device, file and request structures each begin with a CSHORT Type, so code holding an
// untyped pointer to one can tell which it has.
#define IO_TYPE_DEVICE 0x00000003
#define IO_TYPE_FILE 0x00000005
#define IO_TYPE_IRP 0x00000006

#define IRP_MJ_CREATE 0x00
#define IRP_MJ_CREATE_NAMED_PIPE 0x01
#define IRP_MJ_CLOSE 0x02
#define IRP_MJ_READ 0x03
#define IRP_MJ_WRITE 0x04
#define IRP_MJ_QUERY_INFORMATION 0x05
#define IRP_MJ_SET_INFORMATION 0x06
#define IRP_MJ_QUERY_EA 0x07
#define IRP_MJ_SET_EA 0x08
#define IRP_MJ_FLUSH_BUFFERS 0x09
#define IRP_MJ_QUERY_VOLUME_INFORMATION 0x0a
#define IRP_MJ_SET_VOLUME_INFORMATION 0x0b
#define IRP_MJ_DIRECTORY_CONTROL 0x0c
#define IRP_MJ_FILE_SYSTEM_CONTROL 0x0d
#define IRP_MJ_DEVICE_CONTROL 0x0e
#define IRP_MJ_INTERNAL_DEVICE_CONTROL 0x0f
#define IRP_MJ_SHUTDOWN 0x10
#define IRP_MJ_LOCK_CONTROL 0x11
#define IRP_MJ_CLEANUP 0x12
#define IRP_MJ_CREATE_MAILSLOT 0x13
#define IRP_MJ_QUERY_SECURITY 0x14
#define IRP_MJ_SET_SECURITY 0x15
#define IRP_MJ_POWER 0x16
#define IRP_MJ_SYSTEM_CONTROL 0x17
#define IRP_MJ_DEVICE_CHANGE 0x18
#define IRP_MJ_QUERY_QUOTA 0x19
#define IRP_MJ_SET_QUOTA 0x1a
#define IRP_MJ_PNP 0x1b
// This is the last valid code, not a count: tables need IRP_MJ_MAXIMUM_FUNCTION + 1 = 28 entries,
// and loops over them run with <=.
#define IRP_MJ_MAXIMUM_FUNCTION 0x1b

#define IRP_MN_START_DEVICE 0x00
#define IRP_MN_QUERY_REMOVE_DEVICE 0x01
#define IRP_MN_REMOVE_DEVICE 0x02
#define IRP_MN_CANCEL_REMOVE_DEVICE 0x03
// Mind the order: for removal the query (0x01) comes before the action (0x02), while for stopping
// the action is 0x04 and the query 0x05.
#define IRP_MN_STOP_DEVICE 0x04
#define IRP_MN_QUERY_STOP_DEVICE 0x05
#define IRP_MN_CANCEL_STOP_DEVICE 0x06
#define IRP_MN_QUERY_DEVICE_RELATIONS 0x07
#define IRP_MN_QUERY_INTERFACE 0x08
#define IRP_MN_QUERY_CAPABILITIES 0x09
#define IRP_MN_QUERY_RESOURCES 0x0A
#define IRP_MN_QUERY_RESOURCE_REQUIREMENTS 0x0B
#define IRP_MN_QUERY_DEVICE_TEXT 0x0C
#define IRP_MN_FILTER_RESOURCE_REQUIREMENTS 0x0D
#define IRP_MN_READ_CONFIG 0x0F
#define IRP_MN_WRITE_CONFIG 0x10
#define IRP_MN_EJECT 0x11
#define IRP_MN_SET_LOCK 0x12
#define IRP_MN_QUERY_ID 0x13
#define IRP_MN_QUERY_PNP_DEVICE_STATE 0x14
#define IRP_MN_QUERY_BUS_INFORMATION 0x15
#define IRP_MN_DEVICE_USAGE_NOTIFICATION 0x16
#define IRP_MN_SURPRISE_REMOVAL 0x17
#define IRP_MN_QUERY_LEGACY_BUS_INFORMATION 0x18

// Minor codes have meaning only together with the major code: 0x02 is IRP_MN_SET_POWER under
// IRP_MJ_POWER but IRP_MN_REMOVE_DEVICE under IRP_MJ_PNP.
#define IRP_MN_WAIT_WAKE 0x00
#define IRP_MN_POWER_SEQUENCE 0x01
#define IRP_MN_SET_POWER 0x02
#define IRP_MN_QUERY_POWER 0x03

#define IRP_MN_QUERY_ALL_DATA 0x00
#define IRP_MN_REGINFO 0x08

/* Device object flags */
#define DO_VERIFY_VOLUME 0x00000002
// Decides where reads and writes find their data: AssociatedIrp.SystemBuffer with this flag,
// MdlAddress with DO_DIRECT_IO, UserBuffer with neither. Device control requests ignore both and
// follow the transfer method in the control code.
#define DO_BUFFERED_IO 0x00000004
#define DO_EXCLUSIVE 0x00000008
#define DO_DIRECT_IO 0x00000010
#define DO_MAP_IO_BUFFER 0x00000020
// Set on a new device; a driver that creates one in its AddDevice routine clears it when setup is
// complete.
#define DO_DEVICE_INITIALIZING 0x00000080
#define DO_POWER_PAGABLE 0x00002000
// By the WDM contract, not to be combined with DO_POWER_PAGABLE.
#define DO_POWER_INRUSH 0x00004000

/* Device characteristics */
#define FILE_REMOVABLE_MEDIA 0x00000001
#define FILE_DEVICE_SECURE_OPEN 0x00000100
#define FILE_AUTOGENERATED_DEVICE_NAME 0x00000080

/* Stack location control flags */
#define SL_PENDING_RETURNED 0x01
#define SL_INVOKE_ON_CANCEL 0x20
#define SL_INVOKE_ON_SUCCESS 0x40
#define SL_INVOKE_ON_ERROR 0x80

// The callback types below name these structures before they are defined, while the structures in
// turn hold those callbacks.
struct _DEVICE_OBJECT;
struct _DRIVER_OBJECT;
struct _IRP;
struct _FILE_OBJECT;
struct _IO_STACK_LOCATION;
struct _DEVOBJ_EXTENSION;

typedef NTSTATUS (*PDRIVER_INITIALIZE)(struct _DRIVER_OBJECT* DriverObject, PUNICODE_STRING RegistryPath);
typedef NTSTATUS (*PDRIVER_ADD_DEVICE)(struct _DRIVER_OBJECT* DriverObject,
                                       struct _DEVICE_OBJECT* PhysicalDeviceObject);
typedef VOID (*PDRIVER_UNLOAD)(struct _DRIVER_OBJECT* DriverObject);
typedef NTSTATUS (*PDRIVER_DISPATCH)(struct _DEVICE_OBJECT* DeviceObject, struct _IRP* Irp);
typedef VOID (*PDRIVER_STARTIO)(struct _DEVICE_OBJECT* DeviceObject, struct _IRP* Irp);
typedef VOID (*PDRIVER_CANCEL)(struct _DEVICE_OBJECT* DeviceObject, struct _IRP* Irp);
typedef NTSTATUS (*PIO_COMPLETION_ROUTINE)(struct _DEVICE_OBJECT* DeviceObject, struct _IRP* Irp, PVOID Context);

typedef struct _DEVICE_OBJECT {
  CSHORT Type;
  USHORT Size;
  LONG ReferenceCount;
  struct _DRIVER_OBJECT* DriverObject;
  // Chains the devices of one driver, starting at DriverObject->DeviceObject. Read it before
  // deleting the device.
  struct _DEVICE_OBJECT* NextDevice;
  // Points to the device attached directly above, NULL at the top of the stack. Nothing here
  // points down, so a driver must keep the lower device it got when attaching.
  struct _DEVICE_OBJECT* AttachedDevice;
  struct _IRP* CurrentIrp;
  ULONG Flags;
  ULONG Characteristics;
  PVOID DeviceExtension;
  DEVICE_TYPE DeviceType;
  // Number of stack locations a request sent to this device needs: one for it and one for each
  // device below.
  CCHAR StackSize;
  // A mask, one less than the alignment: 3 stands for 4-byte alignment.
  ULONG AlignmentRequirement;
  struct _DEVOBJ_EXTENSION* DeviceObjectExtension; /* the I/O manager's own record */
} DEVICE_OBJECT, *PDEVICE_OBJECT;

typedef struct _DRIVER_EXTENSION {
  struct _DRIVER_OBJECT* DriverObject;
  PDRIVER_ADD_DEVICE AddDevice;
  ULONG Count;
  UNICODE_STRING ServiceKeyName;
} DRIVER_EXTENSION, *PDRIVER_EXTENSION;

typedef struct _DRIVER_OBJECT {
  CSHORT Type;
  CSHORT Size;
  PDEVICE_OBJECT DeviceObject;
  ULONG Flags;
  PVOID DriverStart;
  ULONG DriverSize;
  PVOID DriverSection;
  PDRIVER_EXTENSION DriverExtension;
  UNICODE_STRING DriverName;
  PUNICODE_STRING HardwareDatabase;
  PVOID FastIoDispatch;
  PDRIVER_INITIALIZE DriverInit;
  PDRIVER_STARTIO DriverStartIo;
  PDRIVER_UNLOAD DriverUnload;
  // Indexed by major code, 0x00 to 0x1b; DriverEntry fills in the codes the driver handles.
  PDRIVER_DISPATCH MajorFunction[IRP_MJ_MAXIMUM_FUNCTION + 1];
} DRIVER_OBJECT, *PDRIVER_OBJECT;

typedef struct _FILE_OBJECT {
  CSHORT Type;
  CSHORT Size;
  PDEVICE_OBJECT DeviceObject;
  // FsContext and FsContext2 are for the driver's per-open state: requests made through one open
  // share the file object.
  PVOID FsContext;
  PVOID FsContext2;
  NTSTATUS FinalStatus;
  struct _FILE_OBJECT* RelatedFileObject;
  BOOLEAN DeletePending;
  BOOLEAN ReadAccess;
  BOOLEAN WriteAccess;
  BOOLEAN DeleteAccess;
  BOOLEAN SharedRead;
  BOOLEAN SharedWrite;
  BOOLEAN SharedDelete;
  ULONG Flags;
  UNICODE_STRING FileName;
  LARGE_INTEGER CurrentByteOffset;
} FILE_OBJECT, *PFILE_OBJECT;

typedef struct _IO_STACK_LOCATION {
  UCHAR MajorFunction;
  UCHAR MinorFunction;
  UCHAR Flags;
  UCHAR Control;
  // MajorFunction, and for Plug and Play also MinorFunction, tells which member is valid. Read and
  // Write have the same layout.
  union {
    struct {
      PVOID SecurityContext;
      ULONG Options;
      USHORT FileAttributes;
      USHORT ShareAccess;
      ULONG EaLength;
    } Create;
    struct {
      ULONG Length;
      ULONG Key;
      LARGE_INTEGER ByteOffset;
    } Read;
    struct {
      ULONG Length;
      ULONG Key;
      LARGE_INTEGER ByteOffset;
    } Write;
    struct {
      ULONG OutputBufferLength;
      ULONG InputBufferLength;
      ULONG IoControlCode;
      // The caller's unchecked input pointer for METHOD_NEITHER; the output pointer is then in the
      // request's UserBuffer. Probe both before use.
      PVOID Type3InputBuffer;
    } DeviceIoControl;
    struct {
      const GUID* InterfaceType;
      USHORT Size;
      USHORT Version;
      // A buffer supplied by the requester, of Size bytes, which the provider fills in.
      PINTERFACE Interface;
      PVOID InterfaceSpecificData;
    } QueryInterface;
    struct {
      PCM_RESOURCE_LIST AllocatedResources;
      // Describes the same resources as the raw list, in the same order, but in the system's
      // terms: these addresses are the ones for MmMapIoSpace.
      PCM_RESOURCE_LIST AllocatedResourcesTranslated;
    } StartDevice;
    struct {
      ULONG SystemContext;
      POWER_STATE_TYPE Type;
      POWER_STATE State;
      POWER_ACTION ShutdownType;
    } Power;
    struct {
      ULONG_PTR ProviderId;
      PVOID DataPath;
      ULONG BufferSize;
      PVOID Buffer;
    } WMI;
    struct {
      PVOID Argument1;
      PVOID Argument2;
      PVOID Argument3;
      PVOID Argument4;
    } Others;
  } Parameters;
  PDEVICE_OBJECT DeviceObject;
  PFILE_OBJECT FileObject;
  // IoCopyCurrentIrpStackLocationToNext copies the fields ahead of this one, so anything a lower
  // driver should receive must be declared before it. The routine stored here belongs to the
  // driver above, which set it through its "next" location.
  PIO_COMPLETION_ROUTINE CompletionRoutine;
  PVOID Context;
} IO_STACK_LOCATION, *PIO_STACK_LOCATION;

typedef struct _IRP {
  CSHORT Type;
  USHORT Size;
  PMDL MdlAddress;
  ULONG Flags;
  // One storage for three uses; for buffered I/O it is SystemBuffer, which serves for input and
  // output alike. Read the input before writing any output.
  union {
    struct _IRP* MasterIrp;
    LONG IrpCount;
    PVOID SystemBuffer;
  } AssociatedIrp;
  LIST_ENTRY ThreadListEntry;
  IO_STATUS_BLOCK IoStatus;
  KPROCESSOR_MODE RequestorMode;
  BOOLEAN PendingReturned;
  CHAR StackCount;
  // Goes down by one at each driver the request is passed to, in step with
  // Tail.Overlay.CurrentStackLocation. Changing one without the other corrupts the walk back up.
  CHAR CurrentLocation;
  BOOLEAN Cancel;
  KIRQL CancelIrql;
  CCHAR ApcEnvironment;
  UCHAR AllocationFlags;
  PIO_STATUS_BLOCK UserIosb;
  PKEVENT UserEvent;
  union {
    struct {
      PVOID UserApcRoutine;
      PVOID UserApcContext;
    } AsynchronousParameters;
    LARGE_INTEGER AllocationSize;
  } Overlay;
  // Change it only through IoSetCancelRoutine: its atomic exchange decides who owns the request
  // when cancellation races with completion.
  volatile PDRIVER_CANCEL CancelRoutine;
  PVOID UserBuffer;
  union {
    struct {
      PVOID DriverContext[4]; /* the owning driver's to use while it holds the request */
      PETHREAD Thread;
      PCHAR AuxiliaryBuffer;
      // To get from a queued link back to the request, use CONTAINING_RECORD(entry, IRP,
      // Tail.Overlay.ListEntry).
      LIST_ENTRY ListEntry; /* likewise */
      struct _IO_STACK_LOCATION* CurrentStackLocation;
      PFILE_OBJECT OriginalFileObject;
    } Overlay;
  } Tail;
} IRP, *PIRP;

typedef struct _IO_REMOVE_LOCK_TAG {
  LONG Dummy;
} IO_REMOVE_LOCK_TAG;

WIN_BEGIN_DECLS

/* Interlocked operations (the first four are kernel32's) */
WINBASEAPI LONG WINAPI InterlockedIncrement(LONG volatile* Addend);
// Returns the new value, so the caller that sees 0 dropped the last reference.
WINBASEAPI LONG WINAPI InterlockedDecrement(LONG volatile* Addend);
WINBASEAPI LONG WINAPI InterlockedExchange(LONG volatile* Target, LONG Value);
WINBASEAPI LONG WINAPI InterlockedCompareExchange(LONG volatile* Destination, LONG Exchange, LONG Comparand);
// Returns the value before the addition, unlike InterlockedIncrement: adding 3 to 5 returns 5 and
// leaves 8.
static inline LONG InterlockedExchangeAdd(LONG volatile* Addend, LONG Value) {
  return __atomic_fetch_add(Addend, Value, __ATOMIC_SEQ_CST);
}
static inline PVOID InterlockedExchangePointer(PVOID volatile* Target, PVOID Value) {
  return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST);
}
// Returns what the target held before the call; the exchange took place exactly when that equals
// Comparand.
static inline PVOID InterlockedCompareExchangePointer(PVOID volatile* Destination, PVOID Exchange, PVOID Comparand) {
  // On failure the builtin writes the value it found into Comparand; on success Comparand already
  // equals the old value. Returning it is therefore right in both cases. The 0 asks for the strong
  // form, which does not fail spuriously.
  __atomic_compare_exchange_n(Destination, &Comparand, Exchange, 0, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return Comparand;
}
#define KeMemoryBarrier() __atomic_thread_fence(__ATOMIC_SEQ_CST)

/* Stack locations */
static inline PIO_STACK_LOCATION IoGetCurrentIrpStackLocation(PIRP Irp) {
  return Irp->Tail.Overlay.CurrentStackLocation;
}
// Stack locations are used from high addresses to low, so the next lower driver's lies one before
// the current one. The lowest driver has no next location and must not call this.
static inline PIO_STACK_LOCATION IoGetNextIrpStackLocation(PIRP Irp) {
  return Irp->Tail.Overlay.CurrentStackLocation - 1;
}
// Steps back up so that the step down in IoCallDriver lands on the same location: 3 becomes 4,
// then 3 again, and the lower driver sees this driver's parameters unchanged. After skipping, the
// "next" location is this driver's own, so setting a completion routine would overwrite the one
// belonging to the driver above.
static inline void IoSkipCurrentIrpStackLocation(PIRP Irp) {
  Irp->CurrentLocation++;
  Irp->Tail.Overlay.CurrentStackLocation++;
}
static inline void IoCopyCurrentIrpStackLocationToNext(PIRP Irp) {
  PIO_STACK_LOCATION current = IoGetCurrentIrpStackLocation(Irp);
  PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(Irp);
  // Stops before CompletionRoutine and Context; copying them would make the upper driver's routine
  // run once more for the lower location.
  __builtin_memcpy(next, current, offsetof(IO_STACK_LOCATION, CompletionRoutine));
  // Clears the invoke and pending bits. Copy first and set the completion routine afterwards, or
  // this line would disable it.
  next->Control = 0;
}
// Records the routine in the next lower location, so that it runs when the driver below has
// finished. It needs a next location to exist and must come before IoCallDriver. With all three
// conditions TRUE, Control becomes 0x40 | 0x80 | 0x20 = 0xE0.
static inline void IoSetCompletionRoutine(PIRP Irp, PIO_COMPLETION_ROUTINE CompletionRoutine, PVOID Context,
                                          BOOLEAN InvokeOnSuccess, BOOLEAN InvokeOnError, BOOLEAN InvokeOnCancel) {
  PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(Irp);
  next->CompletionRoutine = CompletionRoutine;
  next->Context = Context;
  next->Control = 0;
  if (InvokeOnSuccess) next->Control |= SL_INVOKE_ON_SUCCESS;
  if (InvokeOnError) next->Control |= SL_INVOKE_ON_ERROR;
  if (InvokeOnCancel) next->Control |= SL_INVOKE_ON_CANCEL;
}
// Call this before the request is queued or passed on, since another thread may complete it
// straight afterwards. The dispatch routine must then return STATUS_PENDING.
static inline void IoMarkIrpPending(PIRP Irp) { IoGetCurrentIrpStackLocation(Irp)->Control |= SL_PENDING_RETURNED; }
// Installs a routine, or removes it with NULL, and returns the previous one. When a driver removes
// its routine and gets NULL back, cancellation has already claimed the request, and the cancel
// routine will complete it.
static inline PDRIVER_CANCEL IoSetCancelRoutine(PIRP Irp, PDRIVER_CANCEL CancelRoutine) {
  return (PDRIVER_CANCEL)__atomic_exchange_n((PVOID*)&Irp->CancelRoutine, (PVOID)CancelRoutine, __ATOMIC_SEQ_CST);
}

/* Driver and device objects, names and links */
NTKERNELAPI NTSTATUS NTAPI IoCreateDevice(PDRIVER_OBJECT DriverObject, ULONG DeviceExtensionSize,
                                          PUNICODE_STRING DeviceName, DEVICE_TYPE DeviceType,
                                          ULONG DeviceCharacteristics, BOOLEAN Exclusive,
                                          PDEVICE_OBJECT* DeviceObject);
NTKERNELAPI VOID NTAPI IoDeleteDevice(PDEVICE_OBJECT DeviceObject);
// The link name comes first and the device name second; both have the same type, so a swap goes
// unnoticed by the compiler.
NTKERNELAPI NTSTATUS NTAPI IoCreateSymbolicLink(PUNICODE_STRING SymbolicLinkName, PUNICODE_STRING DeviceName);
NTKERNELAPI NTSTATUS NTAPI IoDeleteSymbolicLink(PUNICODE_STRING SymbolicLinkName);
// Returns the device to send requests to, which is the former top of the stack and may differ from
// TargetDevice; NULL means that attaching failed.
NTKERNELAPI PDEVICE_OBJECT NTAPI IoAttachDeviceToDeviceStack(PDEVICE_OBJECT SourceDevice,
                                                             PDEVICE_OBJECT TargetDevice);
// Takes the lower device that IoAttachDeviceToDeviceStack returned, not the caller's own.
NTKERNELAPI VOID NTAPI IoDetachDevice(PDEVICE_OBJECT TargetDevice);
/* The top of the stack `DeviceObject` belongs to, referenced (ObDereferenceObject). */
NTKERNELAPI PDEVICE_OBJECT NTAPI IoGetAttachedDeviceReference(PDEVICE_OBJECT DeviceObject);

/* Requests */
NTKERNELAPI PIRP NTAPI IoAllocateIrp(CCHAR StackSize, BOOLEAN ChargeQuota);
NTKERNELAPI VOID NTAPI IoFreeIrp(PIRP Irp);
NTKERNELAPI NTSTATUS NTAPI IoCallDriver(PDEVICE_OBJECT DeviceObject, PIRP Irp);
// Fill in IoStatus beforehand. Afterwards the request no longer belongs to the driver and may
// already be freed, so return a saved status, not Irp->IoStatus.Status.
NTKERNELAPI VOID NTAPI IoCompleteRequest(PIRP Irp, CCHAR PriorityBoost);
NTKERNELAPI BOOLEAN NTAPI IoCancelIrp(PIRP Irp);
NTKERNELAPI VOID NTAPI IoAcquireCancelSpinLock(PKIRQL Irql);
// A cancel routine is entered with this lock held and releases it with Irp->CancelIrql.
NTKERNELAPI VOID NTAPI IoReleaseCancelSpinLock(KIRQL Irql);
/* A request the caller waits for on `Event`; the I/O manager frees it at completion. */
NTKERNELAPI PIRP NTAPI IoBuildSynchronousFsdRequest(ULONG MajorFunction, PDEVICE_OBJECT DeviceObject, PVOID Buffer,
                                                    ULONG Length, PLARGE_INTEGER StartingOffset, PKEVENT Event,
                                                    PIO_STATUS_BLOCK IoStatusBlock);
// The event and status block are written at completion, so when they are on the caller's stack, it
// must wait on STATUS_PENDING before returning.
NTKERNELAPI PIRP NTAPI IoBuildDeviceIoControlRequest(ULONG IoControlCode, PDEVICE_OBJECT DeviceObject,
                                                     PVOID InputBuffer, ULONG InputBufferLength,
                                                     PVOID OutputBuffer, ULONG OutputBufferLength,
                                                     BOOLEAN InternalDeviceIoControl, PKEVENT Event,
                                                     PIO_STATUS_BLOCK IoStatusBlock);
/* The process of the thread that issued the request being dispatched. */
NTKERNELAPI PEPROCESS NTAPI IoGetCurrentProcess(void);

/* Power */
NTKERNELAPI VOID NTAPI PoStartNextPowerIrp(PIRP Irp);
NTKERNELAPI NTSTATUS NTAPI PoCallDriver(PDEVICE_OBJECT DeviceObject, PIRP Irp);
NTKERNELAPI POWER_STATE NTAPI PoSetPowerState(PDEVICE_OBJECT DeviceObject, POWER_STATE_TYPE Type,
                                              POWER_STATE State);

/* Device interfaces */
NTKERNELAPI NTSTATUS NTAPI IoRegisterDeviceInterface(PDEVICE_OBJECT PhysicalDeviceObject,
                                                     const GUID* InterfaceClassGuid,
                                                     PUNICODE_STRING ReferenceString,
                                                     PUNICODE_STRING SymbolicLinkName);
NTKERNELAPI NTSTATUS NTAPI IoSetDeviceInterfaceState(PUNICODE_STRING SymbolicLinkName, BOOLEAN Enable);
NTKERNELAPI NTSTATUS NTAPI IoOpenDeviceInterfaceRegistryKey(PUNICODE_STRING SymbolicLinkName,
                                                            ACCESS_MASK DesiredAccess,
                                                            PHANDLE DeviceInterfaceKey);
#define DEVICE_INTERFACE_INCLUDE_NONACTIVE 0x00000001
/* A pool block of link names, each NUL-terminated, ending with an empty one; free with ExFreePool. */
NTKERNELAPI NTSTATUS NTAPI IoGetDeviceInterfaces(const GUID* InterfaceClassGuid,
                                                 PDEVICE_OBJECT PhysicalDeviceObject, ULONG Flags,
                                                 PWSTR* SymbolicLinkList);

/* Pool */
NTKERNELAPI PVOID NTAPI ExAllocatePoolWithTag(POOL_TYPE PoolType, SIZE_T NumberOfBytes, ULONG Tag);
NTKERNELAPI PVOID NTAPI ExAllocatePool(POOL_TYPE PoolType, SIZE_T NumberOfBytes);
NTKERNELAPI VOID NTAPI ExFreePool(PVOID P);
NTKERNELAPI VOID NTAPI ExFreePoolWithTag(PVOID P, ULONG Tag);
// Leaves by throwing, so statements after the call do not run; release locks and memory in a
// handler or destructor.
NTKERNELAPI __attribute__((noreturn)) VOID NTAPI ExRaiseStatus(NTSTATUS Status);

/* Memory descriptors and mappings */
NTKERNELAPI PMDL NTAPI IoAllocateMdl(PVOID VirtualAddress, ULONG Length, BOOLEAN SecondaryBuffer,
                                     BOOLEAN ChargeQuota, PIRP Irp);
NTKERNELAPI VOID NTAPI IoFreeMdl(PMDL Mdl);
NTKERNELAPI VOID NTAPI MmBuildMdlForNonPagedPool(PMDL MemoryDescriptorList);
NTKERNELAPI PVOID NTAPI MmGetSystemAddressForMdlSafe(PMDL Mdl, MM_PAGE_PRIORITY Priority);
/* UserMode maps the pages into the process of the request being dispatched
 * (its own thread's context) and returns the address there, byte offset
 * included; NULL when there is no such caller or the mapping failed. Only
 * whole-page pool blocks and common buffers can be mapped into a process. */
NTKERNELAPI PVOID NTAPI MmMapLockedPagesSpecifyCache(PMDL MemoryDescriptorList, KPROCESSOR_MODE AccessMode,
                                                     MEMORY_CACHING_TYPE CacheType, PVOID RequestedAddress,
                                                     ULONG BugCheckOnFailure, ULONG Priority);
NTKERNELAPI PVOID NTAPI MmMapLockedPages(PMDL MemoryDescriptorList, KPROCESSOR_MODE AccessMode);
// BaseAddress is the address the mapping call returned. Unmap before freeing the MDL or its
// memory.
NTKERNELAPI VOID NTAPI MmUnmapLockedPages(PVOID BaseAddress, PMDL MemoryDescriptorList);
NTKERNELAPI PHYSICAL_ADDRESS NTAPI MmGetPhysicalAddress(PVOID BaseAddress);
NTKERNELAPI PVOID NTAPI MmMapIoSpace(PHYSICAL_ADDRESS PhysicalAddress, SIZE_T NumberOfBytes,
                                     MEMORY_CACHING_TYPE CacheType);
NTKERNELAPI VOID NTAPI MmUnmapIoSpace(PVOID BaseAddress, SIZE_T NumberOfBytes);
/* Checks that a METHOD_NEITHER buffer lies inside what the caller passed; raises otherwise. */
NTKERNELAPI VOID NTAPI ProbeForRead(const volatile VOID* Address, SIZE_T Length, ULONG Alignment);
NTKERNELAPI VOID NTAPI ProbeForWrite(volatile VOID* Address, SIZE_T Length, ULONG Alignment);

/* HAL register access: each access reaches the device synchronously, in program order. */
NTHALAPI ULONG NTAPI READ_REGISTER_ULONG(volatile ULONG* Register);
NTHALAPI VOID NTAPI WRITE_REGISTER_ULONG(volatile ULONG* Register, ULONG Value);

/* DMA */
NTKERNELAPI PDMA_ADAPTER NTAPI IoGetDmaAdapter(PDEVICE_OBJECT PhysicalDeviceObject,
                                               PDEVICE_DESCRIPTION DeviceDescription,
                                               PULONG NumberOfMapRegisters);

/* Kernel events, waits and locks */
NTKERNELAPI VOID NTAPI KeInitializeEvent(PRKEVENT Event, EVENT_TYPE Type, BOOLEAN State);
// Returns the previous signal state. Wait is TRUE only if the caller goes straight on to a wait
// call.
NTKERNELAPI LONG NTAPI KeSetEvent(PRKEVENT Event, KPRIORITY Increment, BOOLEAN Wait);
NTKERNELAPI VOID NTAPI KeClearEvent(PRKEVENT Event);
// Unlike KeClearEvent, reports whether the event was signalled before.
NTKERNELAPI LONG NTAPI KeResetEvent(PRKEVENT Event);
NTKERNELAPI LONG NTAPI KeReadStateEvent(PRKEVENT Event);
/* Timeout: NULL waits for ever; negative is relative, positive absolute system time (100 ns units). */
NTKERNELAPI NTSTATUS NTAPI KeWaitForSingleObject(PVOID Object, KWAIT_REASON WaitReason, KPROCESSOR_MODE WaitMode,
                                                 BOOLEAN Alertable, PLARGE_INTEGER Timeout);
// Takes at most MAXIMUM_WAIT_OBJECTS objects. With WaitAny, the status is STATUS_WAIT_0 plus the
// index of the object that ended the wait.
NTKERNELAPI NTSTATUS NTAPI KeWaitForMultipleObjects(ULONG Count, PVOID Object[], WAIT_TYPE WaitType,
                                                    KWAIT_REASON WaitReason, KPROCESSOR_MODE WaitMode,
                                                    BOOLEAN Alertable, PLARGE_INTEGER Timeout,
                                                    PKWAIT_BLOCK WaitBlockArray);
NTKERNELAPI VOID NTAPI KeInitializeSpinLock(PKSPIN_LOCK SpinLock);
// OldIrql receives the level to give back to KeReleaseSpinLock; keep it in a local variable, one
// per lock held.
NTKERNELAPI VOID NTAPI KeAcquireSpinLock(PKSPIN_LOCK SpinLock, PKIRQL OldIrql);
NTKERNELAPI VOID NTAPI KeReleaseSpinLock(PKSPIN_LOCK SpinLock, KIRQL NewIrql);
// For callers already at DISPATCH_LEVEL: no level is saved, so pair it with the FromDpcLevel
// release.
NTKERNELAPI VOID NTAPI KeAcquireSpinLockAtDpcLevel(PKSPIN_LOCK SpinLock);
NTKERNELAPI VOID NTAPI KeReleaseSpinLockFromDpcLevel(PKSPIN_LOCK SpinLock);
NTKERNELAPI KIRQL NTAPI KeGetCurrentIrql(void);
NTKERNELAPI VOID NTAPI KeRaiseIrql(KIRQL NewIrql, PKIRQL OldIrql);
NTKERNELAPI VOID NTAPI KeLowerIrql(KIRQL NewIrql);
NTKERNELAPI VOID NTAPI ExInitializeFastMutex(PFAST_MUTEX FastMutex);
NTKERNELAPI VOID NTAPI ExAcquireFastMutex(PFAST_MUTEX FastMutex);
NTKERNELAPI VOID NTAPI ExReleaseFastMutex(PFAST_MUTEX FastMutex);

/* DPCs and timers (see KTIMER) */
NTKERNELAPI VOID NTAPI KeInitializeDpc(PRKDPC Dpc, PKDEFERRED_ROUTINE DeferredRoutine, PVOID DeferredContext);
NTKERNELAPI VOID NTAPI KeInitializeTimer(PKTIMER Timer);
/* Due time: negative is relative, positive absolute system time (100 ns units).
   TRUE when the timer was already set (it is set again). */
NTKERNELAPI BOOLEAN NTAPI KeSetTimerEx(PKTIMER Timer, LARGE_INTEGER DueTime, LONG Period, PKDPC Dpc);
NTKERNELAPI BOOLEAN NTAPI KeSetTimer(PKTIMER Timer, LARGE_INTEGER DueTime, PKDPC Dpc);
/* This kernel's own: the machine's clock runs the cards' period once a
   millisecond, and a timer set with KeSetTimerEx expires right after it. A
   timer set here (same arguments) expires instead right before the cards run
   their period, so that what its DPC writes to a card takes effect in that
   period (a driver handing a card what a process left in shared memory).
   KeCancelTimer and KeFlushQueuedDpcs apply to it as to any timer. */
NTKERNELAPI BOOLEAN NTAPI KeSetTimerBeforeCards(PKTIMER Timer, LARGE_INTEGER DueTime, LONG Period, PKDPC Dpc);
/* TRUE when the timer was set. A DPC already running may still be running. */
NTKERNELAPI BOOLEAN NTAPI KeCancelTimer(PKTIMER Timer);
/* Returns once no DPC is running (from a DPC itself: at once). */
NTKERNELAPI VOID NTAPI KeFlushQueuedDpcs(void);

/* Time, on the machine's clock */
NTKERNELAPI VOID NTAPI KeQuerySystemTime(PLARGE_INTEGER CurrentTime);
NTKERNELAPI ULONGLONG NTAPI KeQueryInterruptTime(void);
NTKERNELAPI LARGE_INTEGER NTAPI KeQueryPerformanceCounter(PLARGE_INTEGER PerformanceFrequency);
NTKERNELAPI VOID NTAPI KeQueryTickCount(PLARGE_INTEGER TickCount);
// Length of one tick in 100 ns units: with an increment of 100000, 50 ticks are 5000000 units, or
// half a second.
NTKERNELAPI ULONG NTAPI KeQueryTimeIncrement(void);
// Interval is in 100 ns units, so -10000 waits one millisecond from now.
NTKERNELAPI NTSTATUS NTAPI KeDelayExecutionThread(KPROCESSOR_MODE WaitMode, BOOLEAN Alertable,
                                                  PLARGE_INTEGER Interval);
// Counts whole microseconds, not the 100 ns units of the waits, and holds the processor meanwhile;
// keep it short.
NTHALAPI VOID NTAPI KeStallExecutionProcessor(ULONG MicroSeconds);

/* Objects */
typedef struct _OBJECT_TYPE* POBJECT_TYPE;
// A pointer to the type pointer: pass *ExEventObjectType to ObReferenceObjectByHandle.
NTKERNELAPI extern POBJECT_TYPE* ExEventObjectType;
typedef struct _OBJECT_HANDLE_INFORMATION {
  ULONG HandleAttributes;
  ACCESS_MASK GrantedAccess;
} OBJECT_HANDLE_INFORMATION, *POBJECT_HANDLE_INFORMATION;
/* With UserMode, `Handle` is a handle of the process whose request is being
 * dispatched; the object comes back referenced (ObDereferenceObject). */
NTKERNELAPI NTSTATUS NTAPI ObReferenceObjectByHandle(HANDLE Handle, ACCESS_MASK DesiredAccess,
                                                     POBJECT_TYPE ObjectType, KPROCESSOR_MODE AccessMode,
                                                     PVOID* Object, POBJECT_HANDLE_INFORMATION HandleInformation);
NTKERNELAPI VOID NTAPI ObReferenceObject(PVOID Object);
NTKERNELAPI VOID NTAPI ObDereferenceObject(PVOID Object);

/* Processes, threads and privileges */
NTKERNELAPI HANDLE NTAPI PsGetCurrentProcessId(void);
NTKERNELAPI HANDLE NTAPI PsGetCurrentThreadId(void);
#ifndef _LUID_DEFINED
#define _LUID_DEFINED
typedef struct _LUID {
  ULONG LowPart;
  LONG HighPart;
} LUID, *PLUID;
#endif
#define SE_TCB_PRIVILEGE 7L
#define SE_LOAD_DRIVER_PRIVILEGE 10L
static inline LUID RtlConvertLongToLuid(LONG Long) {
  LUID luid = {(ULONG)Long, Long < 0 ? -1 : 0};
  return luid;
}
/* True when the caller of the request being dispatched holds the privilege:
 * processes running as the system account (services) hold them all. */
NTKERNELAPI BOOLEAN NTAPI SeSinglePrivilegeCheck(LUID PrivilegeValue, KPROCESSOR_MODE PreviousMode);

/* Kernel registry: names under \Registry\Machine\ */
typedef enum _KEY_VALUE_INFORMATION_CLASS {
  KeyValueBasicInformation,
  KeyValueFullInformation,
  KeyValuePartialInformation
} KEY_VALUE_INFORMATION_CLASS;
typedef struct _KEY_VALUE_BASIC_INFORMATION {
  ULONG TitleIndex;
  ULONG Type;
  ULONG NameLength;
  WCHAR Name[1];
} KEY_VALUE_BASIC_INFORMATION, *PKEY_VALUE_BASIC_INFORMATION;
typedef struct _KEY_VALUE_FULL_INFORMATION {
  ULONG TitleIndex;
  ULONG Type;
  // Counted from the start of this structure, as the data follows the variable-length name.
  ULONG DataOffset;
  ULONG DataLength;
  ULONG NameLength;
  WCHAR Name[1];
} KEY_VALUE_FULL_INFORMATION, *PKEY_VALUE_FULL_INFORMATION;
typedef struct _KEY_VALUE_PARTIAL_INFORMATION {
  ULONG TitleIndex;
  ULONG Type;
  ULONG DataLength;
  // Really DataLength bytes long. Size buffers from this field's offset: a 4-byte value needs 12 +
  // 4 = 16 bytes.
  UCHAR Data[1];
} KEY_VALUE_PARTIAL_INFORMATION, *PKEY_VALUE_PARTIAL_INFORMATION;

NTKERNELAPI NTSTATUS NTAPI ZwOpenKey(PHANDLE KeyHandle, ACCESS_MASK DesiredAccess,
                                     POBJECT_ATTRIBUTES ObjectAttributes);
NTKERNELAPI NTSTATUS NTAPI ZwCreateKey(PHANDLE KeyHandle, ACCESS_MASK DesiredAccess,
                                       POBJECT_ATTRIBUTES ObjectAttributes, ULONG TitleIndex, PUNICODE_STRING Class,
                                       ULONG CreateOptions, PULONG Disposition);
NTKERNELAPI NTSTATUS NTAPI ZwQueryValueKey(HANDLE KeyHandle, PUNICODE_STRING ValueName,
                                           KEY_VALUE_INFORMATION_CLASS KeyValueInformationClass,
                                           PVOID KeyValueInformation, ULONG Length, PULONG ResultLength);
NTKERNELAPI NTSTATUS NTAPI ZwSetValueKey(HANDLE KeyHandle, PUNICODE_STRING ValueName, ULONG TitleIndex, ULONG Type,
                                         PVOID Data, ULONG DataSize);
NTKERNELAPI NTSTATUS NTAPI ZwDeleteValueKey(HANDLE KeyHandle, PUNICODE_STRING ValueName);
NTKERNELAPI NTSTATUS NTAPI ZwClose(HANDLE Handle);

/* Run-time library */
NTSYSAPI VOID NTAPI RtlInitUnicodeString(PUNICODE_STRING DestinationString, PCWSTR SourceString);
// Copies no more than the destination's MaximumLength, cutting the text silently; the append calls
// report a lack of room in their status instead.
NTSYSAPI VOID NTAPI RtlCopyUnicodeString(PUNICODE_STRING DestinationString, PCUNICODE_STRING SourceString);
NTSYSAPI NTSTATUS NTAPI RtlAppendUnicodeToString(PUNICODE_STRING Destination, PCWSTR Source);
NTSYSAPI NTSTATUS NTAPI RtlAppendUnicodeStringToString(PUNICODE_STRING Destination, PCUNICODE_STRING Source);
NTSYSAPI BOOLEAN NTAPI RtlEqualUnicodeString(PCUNICODE_STRING String1, PCUNICODE_STRING String2,
                                             BOOLEAN CaseInSensitive);
NTSYSAPI NTSTATUS NTAPI RtlIntegerToUnicodeString(ULONG Value, ULONG Base, PUNICODE_STRING String);
/* Frees a string a kernel call allocated (IoRegisterDeviceInterface's link name). */
NTSYSAPI VOID NTAPI RtlFreeUnicodeString(PUNICODE_STRING UnicodeString);
NTSYSAPI NTSTATUS NTAPI RtlStringFromGUID(const GUID* Guid, PUNICODE_STRING GuidString);
// Returns the number of leading bytes that match, so equality means a result of Length, not 0.
NTSYSAPI SIZE_T NTAPI RtlCompareMemory(const VOID* Source1, const VOID* Source2, SIZE_T Length);
NTSYSAPI ULONG NTAPI RtlNtStatusToDosError(NTSTATUS Status);
#define RtlZeroMemory(Destination, Length) __builtin_memset((Destination), 0, (Length))
// The length comes before the fill byte, the reverse of memset.
#define RtlFillMemory(Destination, Length, Fill) __builtin_memset((Destination), (Fill), (Length))
// The ranges must not overlap; use RtlMoveMemory when they might.
#define RtlCopyMemory(Destination, Source, Length) __builtin_memcpy((Destination), (Source), (Length))
#define RtlMoveMemory(Destination, Source, Length) __builtin_memmove((Destination), (Source), (Length))
#define RtlEqualMemory(Destination, Source, Length) (!__builtin_memcmp((Destination), (Source), (Length)))
static inline BOOLEAN IsEqualGUID(const GUID* a, const GUID* b) { return __builtin_memcmp(a, b, sizeof(GUID)) == 0; }

/* Debug output: one line per call into the machine's kernel log. */
NTSYSAPI ULONG WINAPIV DbgPrint(PCSTR Format, ...) __attribute__((format(printf, 1, 2)));
// The argument supplies its own parentheses, hence the doubled ones in a call: KdPrint(("slot
// %u\n", slot)). It prints in every build, as no debug switch guards it.
#define KdPrint(args) DbgPrint args

WIN_END_DECLS

#ifdef __cplusplus
namespace ntos {
/* What a structured exception carries: the status a handler sees as GetExceptionCode(). */
struct StructuredException {
  NTSTATUS code;
};
}  // namespace ntos
#endif
