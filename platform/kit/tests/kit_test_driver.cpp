// A driver built on the kit the way the card driver is: a driver class, a
// Plug and Play device class with a serial queue, a register window, a DMA
// common buffer, a registry key and a trace channel.
#include <algorithm>
#include <atomic>
#include <mutex>

#include "kit/kit.h"
#include "kit_device.h"

namespace {

// Set by DriverEntry before any device exists and only read afterwards; stays 0 when the Level
// value cannot be read.
ULONG g_level = 0;

class KitTestDevice;

class HardwareQueue : public kit::SerialQueue {
 public:
  explicit HardwareQueue(KitTestDevice* device) : device_(device) {}

 protected:
  VOID StartIo(PIRP irp) override;

 private:
  KitTestDevice* device_;
};

class KitTestDevice : public kit::PnpDevice {
 public:
  // A notification event stays signalled until it is cleared, so a release is kept even if it
  // comes just before the wait begins.
  KitTestDevice() { KeInitializeEvent(&release_, NotificationEvent, FALSE); }

  NTSTATUS DeviceControl(PIRP irp) override {
    PIO_STACK_LOCATION s = IoGetCurrentIrpStackLocation(irp);
    switch (s->Parameters.DeviceIoControl.IoControlCode) {
      case kitdev::IOCTL_HOLD:
      case kitdev::IOCTL_ORDER:
      case kitdev::IOCTL_REGISTER:
        // These three run one at a time through start_io. The codes below are answered directly,
        // so they still work while a hold request is running.
        return queue_.QueueIrp(irp);
      case kitdev::IOCTL_RELEASE:
        KeSetEvent(&release_, IO_NO_INCREMENT, FALSE);
        return Complete(irp, STATUS_SUCCESS);
      case kitdev::IOCTL_STATE: {
        if (s->Parameters.DeviceIoControl.OutputBufferLength < sizeof(kitdev::State))
          return Complete(irp, STATUS_BUFFER_TOO_SMALL);
        kitdev::State st{};
        st.running = static_cast<uint32_t>(running_.load());
        st.max_running = static_cast<uint32_t>(max_running_.load());
        st.queued = queue_.QueuedCount();
        st.window_valid = registers_.IsValid();
        st.config_vendor = vendor_;
        st.buffer_bus = buffer_.LogicalAddress().LowPart;
        st.level = g_level;
        st.power = static_cast<uint32_t>(power_.load());
        {
          std::lock_guard lock(order_mutex_);
          st.order_count = order_count_;
          std::copy(order_, order_ + 8, st.order);
        }
        RtlCopyMemory(irp->AssociatedIrp.SystemBuffer, &st, sizeof st);
        return Complete(irp, STATUS_SUCCESS, sizeof st);
      }
      default:
        return Complete(irp, STATUS_INVALID_DEVICE_REQUEST);
    }
  }

  NTSTATUS CleanUp(PIRP irp) override {
    queue_.CleanUp(IoGetCurrentIrpStackLocation(irp)->FileObject);
    return Complete(irp, STATUS_SUCCESS);
  }

  NTSTATUS OnStartDevice(PIRP irp) override {
    PIO_STACK_LOCATION s = IoGetCurrentIrpStackLocation(irp);
    NTSTATUS status = registers_.Initialize(s->Parameters.StartDevice.AllocatedResourcesTranslated,
                                            s->Parameters.StartDevice.AllocatedResources);
    if (!NT_SUCCESS(status)) return status;
    BUS_INTERFACE_STANDARD bus{};
    if (NT_SUCCESS(Lower().QueryBusInterface(&bus))) {
      USHORT vendor = 0;
      // The vendor ID is the first two bytes of PCI configuration space. A short read leaves
      // vendor_ as it was.
      if (bus.GetBusData(bus.Context, PCI_WHICHSPACE_CONFIG, &vendor, 0, sizeof vendor) == sizeof vendor) vendor_ = vendor;
      // Gives back the reference that came with the queried interface.
      bus.InterfaceDereference(bus.Context);
    }
    // The adapter and its 64 KB buffer survive a stop, so a later start finds the adapter valid
    // and does not allocate again.
    if (!dma_.IsValid() && NT_SUCCESS(dma_.InitializeBusMaster32(Pdo()))) buffer_.Initialize(dma_, 0x10000);
    return STATUS_SUCCESS;
  }

  NTSTATUS OnStopDevice(PIRP) override {
    registers_.Invalidate();
    return STATUS_SUCCESS;
  }

  // The order matters. Setting release_ lets a running hold finish, Flush then waits until nothing
  // runs, and only after that are the window, the buffer and the adapter it came from given up.
  NTSTATUS OnRemoveDevice(PIRP) override {
    KeSetEvent(&release_, IO_NO_INCREMENT, FALSE);
    queue_.Flush(STATUS_DELETE_PENDING);
    registers_.Invalidate();
    buffer_.Release();
    dma_.Release();
    return STATUS_SUCCESS;
  }

  NTSTATUS DefaultPower(PIRP irp) override {
    ++power_;
    return PnpDevice::DefaultPower(irp);
  }

  // Runs on the thread that queued the request or on the queue's worker, and every path ends in
  // queue_.Complete, which lets the next request start.
  void start_io(PIRP irp) {
    PIO_STACK_LOCATION s = IoGetCurrentIrpStackLocation(irp);
    auto* buffer = static_cast<ULONG*>(irp->AssociatedIrp.SystemBuffer);
    ULONG code = s->Parameters.DeviceIoControl.IoControlCode;
    // Cleared before running_ goes up: a test sends its release once it sees running == 1, and
    // clearing later could wipe that release out.
    if (code == kitdev::IOCTL_HOLD) KeClearEvent(&release_);
    int now = ++running_;
    // Raises the maximum without a lock. With now = 1 and a stored 0 the exchange writes 1; if
    // another thread changed the value first, seen is reloaded and compared again.
    for (int seen = max_running_.load(); now > seen && !max_running_.compare_exchange_weak(seen, now);) {
    }
    NTSTATUS status = STATUS_SUCCESS;
    ULONG_PTR information = 0;
    if (code == kitdev::IOCTL_HOLD) {
      LARGE_INTEGER limit;
      // A negative timeout is relative and counts 100 ns units, so this is 30 seconds. It keeps a
      // forgotten release from blocking the queue forever.
      limit.QuadPart = -30LL * 10'000'000;
      KeWaitForSingleObject(&release_, Executive, KernelMode, FALSE, &limit);
    } else if (code == kitdev::IOCTL_ORDER) {
      if (s->Parameters.DeviceIoControl.InputBufferLength < 4) {
        status = STATUS_INVALID_PARAMETER;
      } else {
        std::lock_guard lock(order_mutex_);
        // Only the first eight words are stored, but the count goes on rising, so a ninth request
        // gives order_count 9 with order unchanged.
        if (order_count_ < 8) order_[order_count_] = buffer[0];
        ++order_count_;
      }
    } else if (!registers_.IsValid()) {
      status = STATUS_DEVICE_NOT_READY;
    } else if (s->Parameters.DeviceIoControl.InputBufferLength < 4 || s->Parameters.DeviceIoControl.OutputBufferLength < 4) {
      status = STATUS_BUFFER_TOO_SMALL;
    } else {
      // Input and output share the system buffer, so the offset is read from the same word that
      // the register value then replaces.
      buffer[0] = registers_.Read32(buffer[0]);
      information = 4;
    }
    // Lowered before Complete, because Complete may let the worker start the next request at once,
    // and the two would then be counted as running together.
    --running_;
    queue_.Complete(irp, status, information);
  }

 private:
  HardwareQueue queue_{this};
  kit::MemoryRange registers_;
  kit::DmaAdapter dma_;
  kit::CommonBuffer buffer_;
  KEVENT release_;
  std::atomic<int> running_{0}, max_running_{0}, power_{0};
  std::mutex order_mutex_;
  uint32_t order_[8] = {};
  uint32_t order_count_ = 0;
  ULONG vendor_ = 0;
};

// Defined here because KitTestDevice is only declared, not complete, where HardwareQueue is
// defined.
VOID HardwareQueue::StartIo(PIRP irp) { device_->start_io(irp); }

class KitTestDriver : public kit::Driver {
 public:
  NTSTATUS DriverEntry(PUNICODE_STRING registry_path) override {
    kit::RegistryKey parameters;
    if (NT_SUCCESS(parameters.Initialize(registry_path, u"Parameters"))) parameters.QueryValue(u"Level", &g_level);
    trace_ << "entry, level " << g_level << "\n";
    return STATUS_SUCCESS;
  }

  NTSTATUS AddDevice(PDEVICE_OBJECT pdo) override {
    // Written in two parts on purpose: the trace holds the text until the newline, so the log
    // shows one line.
    trace_ << "AddDevice.";
    trace_ << "\n";
    auto* device = new KitTestDevice;
    NTSTATUS status = device->Initialize(DriverObject(), pdo, u"\\Device\\KitDev0", FILE_DEVICE_UNKNOWN,
                                         u"\\DosDevices\\KitDev0");
    // On failure nothing else deletes the object; after a success it must outlive this call.
    if (!NT_SUCCESS(status)) delete device;
    return status;
  }

  VOID Unload() override { trace_.Print(kit::TraceInfo, "KitTest::Unload\n"); }

 private:
  kit::Trace trace_{"KitTest"};
};

}  // namespace

KIT_DRIVER(KitTestDriver, kitdev::kService)
