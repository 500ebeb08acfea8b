// Kernel services run in this process: request completion through a device
// stack, cancellation, kernel events and waits, the kernel registry, pool
// placement and user-buffer probes.
#include <gtest/gtest.h>
#include <ntddk.h>
#include <windows.h>

#include <cstring>
#include <thread>

#include "kernel_machine.h"

namespace {

// Two devices stacked on a driver object of the test's own.
class Stack : public ::testing::Test {
 protected:
  void SetUp() override {
    // DRIVER_OBJECT is a plain C structure, so it is cleared by hand before the one dispatch entry
    // these tests use is set.
    std::memset(&driver_, 0, sizeof driver_);
    driver_.MajorFunction[IRP_MJ_DEVICE_CONTROL] = dispatch;
    ASSERT_EQ(IoCreateDevice(&driver_, 0, nullptr, FILE_DEVICE_UNKNOWN, 0, FALSE, &lower_), STATUS_SUCCESS);
    ASSERT_EQ(IoCreateDevice(&driver_, 0, nullptr, FILE_DEVICE_UNKNOWN, 0, FALSE, &upper_), STATUS_SUCCESS);
    ASSERT_EQ(IoAttachDeviceToDeviceStack(upper_, lower_), lower_);
    // One stack location for each device, 1 + 1 = 2; make_request() allocates its requests with
    // this size.
    ASSERT_EQ(upper_->StackSize, 2);
    // Dispatch and cancel routines get no context argument, so they find the running test through
    // this static pointer.
    current_ = this;
  }
  void TearDown() override {
    // The link is undone first, through the lower device, so that neither device is deleted while
    // still part of a stack.
    IoDetachDevice(lower_);
    IoDeleteDevice(upper_);
    IoDeleteDevice(lower_);
  }

  // Both devices share this routine and are told apart by pointer. A request enters at the upper
  // one, is passed down, and stops at the lower one until a test completes or cancels it.
  static NTSTATUS dispatch(PDEVICE_OBJECT device, PIRP irp) {
    Stack* t = current_;
    if (device == t->upper_) {
      IoCopyCurrentIrpStackLocationToNext(irp);
      // Must follow the copy, which resets the control flags of the next location and would undo
      // the registration. The three TRUE values ask for the routine on success, error and cancel
      // alike.
      IoSetCompletionRoutine(irp, on_lower_done, t, TRUE, TRUE, TRUE);
      return IoCallDriver(t->lower_, irp);
    }
    t->held_ = irp;  // the lower driver keeps it pending
    // Marking the request and returning STATUS_PENDING belong together; the mark is also what the
    // upper routine later sees as PendingReturned.
    IoMarkIrpPending(irp);
    return STATUS_PENDING;
  }

  // Records what the upper driver sees on completion. The return value ends completion here, so
  // the request stays valid and the test can still inspect, cancel and free it.
  static NTSTATUS on_lower_done(PDEVICE_OBJECT device, PIRP irp, PVOID context) {
    auto* t = static_cast<Stack*>(context);
    t->routine_device_ = device;
    t->routine_saw_pending_ = irp->PendingReturned;
    t->routine_status_ = irp->IoStatus.Status;
    return STATUS_MORE_PROCESSING_REQUIRED;  // our own request: we free it
  }

  static VOID cancel(PDEVICE_OBJECT device, PIRP irp) {
    // IoCancelIrp enters with the cancel spin lock held and its old level saved in the request;
    // the lock must be released before the request is completed.
    IoReleaseCancelSpinLock(irp->CancelIrql);
    current_->cancelled_ = irp->Cancel;
    irp->IoStatus.Status = STATUS_CANCELLED;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
  }

  PIRP make_request() {
    PIRP irp = IoAllocateIrp(upper_->StackSize, FALSE);
    // A new request has no current location yet. The sender fills in the next one, which
    // IoCallDriver then makes current for the upper device.
    IoGetNextIrpStackLocation(irp)->MajorFunction = IRP_MJ_DEVICE_CONTROL;
    return irp;
  }

  static inline Stack* current_ = nullptr;
  DRIVER_OBJECT driver_;
  PDEVICE_OBJECT lower_ = nullptr, upper_ = nullptr;
  PIRP held_ = nullptr;
  PDEVICE_OBJECT routine_device_ = nullptr;
  BOOLEAN routine_saw_pending_ = FALSE;
  NTSTATUS routine_status_ = 0;
  BOOLEAN cancelled_ = FALSE;
};

TEST_F(Stack, CompletionRunsTheUpperRoutineWithPendingSeen) {
  PIRP irp = make_request();
  EXPECT_EQ(IoCallDriver(upper_, irp), STATUS_PENDING);
  ASSERT_EQ(held_, irp);
  // The request was passed down once, so its current location belongs to the lower device.
  EXPECT_EQ(IoGetCurrentIrpStackLocation(irp)->DeviceObject, lower_);
  irp->IoStatus.Status = STATUS_SUCCESS;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  // The routine is given the device that registered it, not the one that completed the request.
  EXPECT_EQ(routine_device_, upper_);
  EXPECT_TRUE(routine_saw_pending_);
  EXPECT_EQ(routine_status_, STATUS_SUCCESS);
  IoFreeIrp(irp);
}

TEST_F(Stack, CancelCallsTheRoutineOnceAndNotAfterItIsCleared) {
  PIRP irp = make_request();
  IoCallDriver(upper_, irp);
  IoSetCancelRoutine(held_, cancel);
  // The routine is taken off the request before it is called, and completion runs within this
  // call, so both results can be checked at once. That is also why the second cancel finds nothing
  // and returns FALSE.
  EXPECT_TRUE(IoCancelIrp(irp));
  EXPECT_TRUE(cancelled_);
  EXPECT_EQ(routine_status_, STATUS_CANCELLED);
  EXPECT_FALSE(IoCancelIrp(irp)) << "no routine is left to call";
  IoFreeIrp(irp);
}

TEST(KernelEvents, WaitsSeeSignalsConsumeSynchronizationEventsAndTimeOut) {
  kerneltest::Machine m("");  // the machine's clock
  KEVENT notification, synchronization;
  KeInitializeEvent(&notification, NotificationEvent, FALSE);
  KeInitializeEvent(&synchronization, SynchronizationEvent, FALSE);
  LARGE_INTEGER now{}, short_wait{};
  // Negative times are relative and count units of 100 ns, so 10000 make 1 ms. The zero in now
  // makes a wait poll and return at once.
  short_wait.QuadPart = -20 * 10000;  // 20 ms, relative
  PVOID both[2] = {&notification, &synchronization};

  EXPECT_EQ(KeWaitForSingleObject(&notification, Executive, KernelMode, FALSE, &now), STATUS_TIMEOUT);
  EXPECT_EQ(KeWaitForMultipleObjects(2, both, WaitAny, Executive, KernelMode, FALSE, &short_wait, nullptr),
            STATUS_TIMEOUT);

  KeSetEvent(&synchronization, IO_NO_INCREMENT, FALSE);
  // The result names the object that ended the wait: synchronization is at index 1 of the array.
  EXPECT_EQ(KeWaitForMultipleObjects(2, both, WaitAny, Executive, KernelMode, FALSE, &now, nullptr), STATUS_WAIT_1);
  EXPECT_EQ(KeWaitForSingleObject(&synchronization, Executive, KernelMode, FALSE, &now), STATUS_TIMEOUT)
      << "a synchronization event wakes one wait";

  KeSetEvent(&notification, IO_NO_INCREMENT, FALSE);
  // Only the notification event is set, so waiting for all must time out. Once the other is set as
  // well, the same wait succeeds and consumes the synchronization event.
  EXPECT_EQ(KeWaitForMultipleObjects(2, both, WaitAll, Executive, KernelMode, FALSE, &now, nullptr), STATUS_TIMEOUT);
  KeSetEvent(&synchronization, IO_NO_INCREMENT, FALSE);
  EXPECT_EQ(KeWaitForMultipleObjects(2, both, WaitAll, Executive, KernelMode, FALSE, &now, nullptr), STATUS_WAIT_0);
  EXPECT_EQ(KeReadStateEvent(&notification), 1) << "a notification event stays signalled";
  EXPECT_EQ(KeReadStateEvent(&synchronization), 0);

  // Cleared so that only the thread can end the next wait, which has no timeout. The order does
  // not matter: if the event is set first, it stays signalled until the wait looks.
  KeClearEvent(&notification);
  std::thread setter([&] { KeSetEvent(&notification, IO_NO_INCREMENT, FALSE); });
  EXPECT_EQ(KeWaitForSingleObject(&notification, Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);
  setter.join();
}

TEST(KernelRegistry, ValuesRoundTripWithWindowsBufferRules) {
  kerneltest::Machine m("");
  // This kernel path is HKEY_LOCAL_MACHINE\SOFTWARE\NtosTest to user code, which is how the value
  // is read back through the other interface below.
  UNICODE_STRING path = RTL_CONSTANT_STRING(u"\\Registry\\Machine\\SOFTWARE\\NtosTest");
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &path, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
  HANDLE key = nullptr;
  ULONG disposition = 0;
  ASSERT_EQ(ZwCreateKey(&key, KEY_ALL_ACCESS, &attributes, 0, nullptr, 0, &disposition), STATUS_SUCCESS);
  EXPECT_EQ(disposition, static_cast<ULONG>(REG_CREATED_NEW_KEY));

  const char16_t text[] = u"Gr\u00fc\u00dfe";
  UNICODE_STRING name = RTL_CONSTANT_STRING(u"Text");
  // The size includes the terminator: 6 characters of 2 bytes make 12.
  ASSERT_EQ(ZwSetValueKey(key, &name, 0, REG_SZ, const_cast<char16_t*>(text), sizeof text), STATUS_SUCCESS);
  char stored[16] = {};
  DWORD size = sizeof stored, type = 0;
  HKEY user;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\NtosTest", 0, KEY_READ, &user), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExA(user, "Text", nullptr, &type, reinterpret_cast<BYTE*>(stored), &size), ERROR_SUCCESS);
  RegCloseKey(user);
  // The ANSI call returns UTF-8, where the two accented letters take 2 bytes each. The literal is
  // split so that the final e is not read as another hex digit.
  EXPECT_STREQ(stored, "Gr\xc3\xbc\xc3\x9f" "e");

  const ULONG header = offsetof(KEY_VALUE_PARTIAL_INFORMATION, Data);
  alignas(8) UCHAR buffer[64];
  ULONG needed = 0;
  // A buffer too short for the fixed part is STATUS_BUFFER_TOO_SMALL; one that holds it but not
  // all the data is STATUS_BUFFER_OVERFLOW. Either way needed reports the full size, 12 + 12 = 24
  // bytes.
  EXPECT_EQ(ZwQueryValueKey(key, &name, KeyValuePartialInformation, buffer, header - 1, &needed),
            STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(needed, header + sizeof text);
  EXPECT_EQ(ZwQueryValueKey(key, &name, KeyValuePartialInformation, buffer, header + 2, &needed),
            STATUS_BUFFER_OVERFLOW);
  ASSERT_EQ(ZwQueryValueKey(key, &name, KeyValuePartialInformation, buffer, sizeof buffer, &needed), STATUS_SUCCESS);
  auto* info = reinterpret_cast<PKEY_VALUE_PARTIAL_INFORMATION>(buffer);
  EXPECT_EQ(info->Type, static_cast<ULONG>(REG_SZ));
  ASSERT_EQ(info->DataLength, sizeof text);
  EXPECT_EQ(std::memcmp(info->Data, text, sizeof text), 0);

  UNICODE_STRING missing = RTL_CONSTANT_STRING(u"Missing");
  EXPECT_EQ(ZwQueryValueKey(key, &missing, KeyValuePartialInformation, buffer, sizeof buffer, &needed),
            STATUS_OBJECT_NAME_NOT_FOUND);
  EXPECT_EQ(ZwClose(key), STATUS_SUCCESS);
  // The handle is gone after the first close, so a second one must be refused.
  EXPECT_EQ(ZwClose(key), STATUS_INVALID_HANDLE);
  UNICODE_STRING elsewhere = RTL_CONSTANT_STRING(u"\\Registry\\Nowhere\\Key");
  InitializeObjectAttributes(&attributes, &elsewhere, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
  EXPECT_EQ(ZwOpenKey(&key, KEY_READ, &attributes), STATUS_OBJECT_NAME_NOT_FOUND);
}

TEST(KernelMemory, PoolLiesLowAndOnlyWholePagesMapIntoProcesses) {
  kerneltest::Machine m("");  // its kernel log
  void* small = ExAllocatePoolWithTag(NonPagedPool, 100, 'tseT');
  // Five bytes over three pages: a block of a page or more must start on a page boundary, as
  // checked below.
  void* large = ExAllocatePoolWithTag(NonPagedPool, 3 * PAGE_SIZE + 5, 'tseT');
  ASSERT_TRUE(small && large);
  EXPECT_LT(reinterpret_cast<uintptr_t>(small), uintptr_t{1} << 32);
  EXPECT_LT(reinterpret_cast<uintptr_t>(large), uintptr_t{1} << 32);
  EXPECT_EQ(BYTE_OFFSET(large), 0u);
  // Writes every byte asked for, including the five on the fourth page.
  std::memset(large, 0x11, 3 * PAGE_SIZE + 5);

  // Without a user request in this thread there is no process to map into.
  PMDL mdl = IoAllocateMdl(large, PAGE_SIZE, FALSE, FALSE, nullptr);
  MmBuildMdlForNonPagedPool(mdl);
  EXPECT_EQ(MmMapLockedPagesSpecifyCache(mdl, UserMode, MmCached, nullptr, FALSE, NormalPagePriority), nullptr);
  // Pool memory already has a kernel address, so the list returns that one instead of a new
  // mapping.
  EXPECT_EQ(MmGetSystemAddressForMdlSafe(mdl, NormalPagePriority), large);
  IoFreeMdl(mdl);

  ExFreePool(small);
  ExFreePool(large);
  int not_pool = 0;
  ExFreePool(&not_pool);  // logged, nothing freed
}

TEST(KernelMemory, ProbesAcceptOnlyTheCallersBuffers) {
  char kernel_memory[16];
  // The last row shows that length 0 skips the address check, so even a null pointer passes.
  // Elsewhere, memory that is not part of a caller's buffer is an access violation.
  struct Case {
    volatile void* address;
    SIZE_T length;
    ULONG alignment;
    NTSTATUS raised;
  } cases[] = {
      {kernel_memory, 4, 1, STATUS_ACCESS_VIOLATION},
      {nullptr, 1, 1, STATUS_ACCESS_VIOLATION},
      {kernel_memory + 1, 4, 4, STATUS_DATATYPE_MISALIGNMENT},
      {nullptr, 0, 1, STATUS_SUCCESS},
  };
  for (const Case& c : cases) {
    // Stays at success if the probe raises nothing; a raised status arrives as a C++ exception and
    // replaces it.
    NTSTATUS raised = STATUS_SUCCESS;
    try {
      ProbeForWrite(c.address, c.length, c.alignment);
    } catch (const ntos::StructuredException& e) {
      raised = e.code;
    }
    EXPECT_EQ(raised, c.raised) << c.length << " " << c.alignment;
  }
}

}  // namespace
