// Connections from user processes and the file objects of their handles.
//
// A connection's thread dispatches its caller's requests itself, so the
// driver runs "in the caller's thread": mappings into the caller and handle
// look-ups go back over the same connection while the request is dispatched.
// A file lives while any connection of its handle does; when the handle is
// closed, or its process is gone, the file gets IRP_MJ_CLEANUP, and
// IRP_MJ_CLOSE once no request on it is outstanding.
#include "server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <utility>

#include <device_channel.h>
#include <device_wire.h>
#include "caller.h"
#include "io.h"
#include "memory.h"
#include "pnp.h"

namespace ntos::server {
namespace {

namespace wire = device_wire;

// The file object behind one user handle (and the connections that carry it).
struct File {
  // Key in Files::by_id, given out from 1 upwards once the driver has accepted the create request.
  uint64_t id = 0;
  // Random value handed out with the id; on_attach wants both, so guessing a small sequential id
  // is not enough.
  uint64_t token = 0;
  // The process that opened the file. Attaching compares both pid and start time, since a pid can
  // be reused by a later process.
  std::shared_ptr<Process> owner;
  PFILE_OBJECT object = nullptr;
  PDEVICE_OBJECT device = nullptr;  // the device the name led to, referenced
  std::mutex mutex;
  // Connections whose file_ points here, the opener included. Guarded by mutex, as are the three
  // fields below.
  int connections = 0;
  // Requests that admit() has counted and finish_request() has not yet given back. While it is
  // above zero the file object and the device reference stay.
  int outstanding = 0;
  // Set once, by cleanup(). From then on admit() and on_attach() answer STATUS_FILE_CLOSED.
  bool handle_closed = false;
  // Claimed under the mutex by the one maybe_close() call that goes on to free the object, so a
  // second caller cannot free it again.
  bool closed = false;
};

// Registry that lets a second connection find an open file by id. It holds a shared_ptr, so a File
// stays reachable until maybe_close() erases it.
struct Files {
  std::mutex mutex;
  std::map<uint64_t, std::shared_ptr<File>> by_id;
  uint64_t next_id = 1;
  std::mt19937_64 tokens{std::random_device{}()};
};
Files& files() {
  // Allocated once and left undeleted, so detached connection threads can still use it while
  // static destructors run at exit.
  static Files* f = new Files;
  return *f;
}

class Connection;
// The running connections. shutdown() hangs up each one in live and then waits on empty until
// their destructors have taken them all out.
struct Connections {
  std::mutex mutex;
  std::condition_variable empty;
  std::set<Connection*> live;
  bool closing = false;
};
Connections& connections() {
  static Connections* c = new Connections;
  return *c;
}

// Sends a create, cleanup or close request for `object` and waits for it.
template <class Prepare>
NTSTATUS send_file_request(PDEVICE_OBJECT device, PFILE_OBJECT object, UCHAR major, Caller* caller, Prepare prepare) {
  // The request enters at the top of the device stack, so attached filter devices see it before
  // the named device does. The IRP needs as many stack locations as that top device asks for.
  PDEVICE_OBJECT top = io::attached_top(device);
  Completion done;
  PIRP irp = io::allocate_host_irp(top->StackSize, &done);
  if (!irp) return STATUS_INSUFFICIENT_RESOURCES;
  irp->RequestorMode = UserMode;
  irp->Tail.Overlay.OriginalFileObject = object;
  irp->IoStatus.Status = STATUS_SUCCESS;
  PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
  stack->MajorFunction = major;
  stack->FileObject = object;
  // Lets the caller fill in parameters for the major function; it has to happen before the
  // dispatch, when the driver reads them.
  prepare(stack);
  {
    // The scope covers the dispatch alone and ends before the wait. A null caller means there is
    // no process to call back into.
    CallerScope scope(caller);
    io::call_driver(top, irp);
  }
  // A driver may leave the request pending, so the status can be read and the IRP freed only after
  // completion. There is no time-out here.
  done.wait();
  NTSTATUS status = irp->IoStatus.Status;
  IoFreeIrp(irp);
  return status;
}

void free_file_object(PFILE_OBJECT object) {
  // The name's buffer is a separate allocation reached through the object, so it goes first.
  RtlFreeUnicodeString(&object->FileName);
  ExFreePool(object);
}

// The last request on a cleaned-up file is done: close it.
void maybe_close(const std::shared_ptr<File>& f) {
  {
    // The decision is made under the lock, but the request is sent after it is released: a driver
    // may take long, and other connections need the mutex meanwhile.
    std::lock_guard lock(f->mutex);
    if (!f->handle_closed || f->outstanding > 0 || f->closed) return;
    f->closed = true;
  }
  // A deleted device gets no request, yet the memory, the reference and the registry entry below
  // are still given back.
  if (!io::is_deleted(f->device))
    send_file_request(f->device, f->object, IRP_MJ_CLOSE, nullptr, [](PIO_STACK_LOCATION) {});
  free_file_object(f->object);
  f->object = nullptr;
  // Dropped after the close request and the object, because both use the device.
  io::release_device(f->device);
  std::lock_guard lock(files().mutex);
  files().by_id.erase(f->id);
}

// The handle is gone (closed, or its process ended): clean up once.
void cleanup(const std::shared_ptr<File>& f, Caller* caller) {
  {
    // The flag goes up before the driver is called, so new requests are refused while it cleans
    // up, and a second call returns without sending anything.
    std::lock_guard lock(f->mutex);
    if (f->handle_closed) return;
    f->handle_closed = true;
  }
  if (!io::is_deleted(f->device))
    send_file_request(f->device, f->object, IRP_MJ_CLEANUP, caller, [](PIO_STACK_LOCATION) {});
  // With requests still outstanding this returns without closing; the finish_request() that brings
  // the count to zero closes the file instead.
  maybe_close(f);
}

class Connection final : public Caller {
 public:
  Connection(int sock, std::shared_ptr<Process> process) : sock_(sock), process_(std::move(process)) {}
  ~Connection() override {
    if (channel_) ::munmap(channel_, wire::kChannelBytes);
    Connections& c = connections();
    std::lock_guard lock(c.mutex);
    c.live.erase(this);
    ::close(sock_);  // under the lock: shutdown() never hangs up a reused descriptor
    if (c.live.empty()) c.empty.notify_all();
  }

  void run() {
    while (!broken_) {
      if (channel_) {
        const Turn turn = await_turn();
        if (turn == Turn::Gone) break;
        if (turn == Turn::ChannelRequest) {
          if (!on_channel_ioctl()) break;
          continue;
        }
      }
      wire::Header h{};
      int fd = -1;
      if (!wire::recv_header(sock_, &h, &fd)) break;
      if (fd >= 0 && static_cast<wire::Type>(h.type) != wire::Type::Channel) {
        ::close(fd);
        fd = -1;
      }
      bool ok = false;
      switch (static_cast<wire::Type>(h.type)) {
        case wire::Type::Open: ok = on_open(h.size); break;
        case wire::Type::Attach: ok = on_attach(h.size); break;
        case wire::Type::Ioctl: ok = on_ioctl(h.size); break;
        case wire::Type::Close: ok = on_close(h.size); break;
        case wire::Type::Control: ok = on_control(h.size); break;
        case wire::Type::Channel: ok = on_channel(h.size, fd); break;
        default:
          if (fd >= 0) ::close(fd);
          break;
      }
      if (!ok) break;
    }
    if (file_) {
      bool last;
      {
        std::lock_guard lock(file_->mutex);
        last = --file_->connections == 0;
      }
      if (last) cleanup(file_, nullptr);
    }
  }

  void hang_up() {
    ::shutdown(sock_, SHUT_RDWR);
    // A thread asleep on the channel looks at the socket again.
    if (channel_) syscall(SYS_futex, &channel_->state, FUTEX_WAKE, 1, nullptr, nullptr, 0);
  }

  Process& process() override { return *process_; }

  uint64_t map_view(int fd, uint64_t offset, uint64_t length) override {
    wire::MapView req{offset, length};
    wire::MapViewDone done{};
    announce_callback();
    if (broken_ || !wire::send_message(sock_, wire::Type::MapView, &req, sizeof req, nullptr, 0, fd) ||
        !await(wire::Type::MapViewDone, &done))
      return fail_call();
    if (done.address == 0) {
      logf("mapping into process %d failed: %s", process_->pid, std::strerror(done.error));
      return 0;
    }
    if (done.address > 0xFFFFFFFFull - length) {
      log("a process mapped a view above 4 GiB; unmapping it");
      unmap_view(done.address, length);
      return 0;
    }
    return done.address;
  }

  bool unmap_view(uint64_t address, uint64_t length) override {
    wire::UnmapView req{address, length};
    wire::UnmapViewDone done{};
    announce_callback();
    if (broken_ || !wire::send_message(sock_, wire::Type::UnmapView, &req, sizeof req) ||
        !await(wire::Type::UnmapViewDone, &done))
      return fail_call();
    return done.error == 0;
  }

  bool resolve_handle(uint32_t handle, uint64_t* global_id, std::string* type_name) override {
    wire::ResolveHandle req{handle};
    wire::ResolveHandleDone done{};
    announce_callback();
    if (broken_ || !wire::send_message(sock_, wire::Type::ResolveHandle, &req, sizeof req) ||
        !await(wire::Type::ResolveHandleDone, &done))
      return fail_call();
    done.type_name[sizeof done.type_name - 1] = 0;
    *global_id = done.global_id;
    *type_name = done.type_name;
    return true;
  }

 private:
  // The caller's answer to a request of ours, during a dispatch.
  template <class T>
  bool await(wire::Type type, T* body) {
    // The next message on the socket must be the answer, with exactly the expected type and size.
    // Anything else returns false, and the caller then sets broken_, since the position in the
    // stream is no longer known.
    wire::Header h{};
    int fd = -1;
    if (!wire::recv_header(sock_, &h, &fd)) return false;
    if (fd >= 0) ::close(fd);
    return static_cast<wire::Type>(h.type) == type && h.size == sizeof(T) && wire::recv_exact(sock_, body, sizeof(T));
  }

  // Returns int so that one helper serves both kinds of caller: 0 becomes a null address in
  // map_view() and false in the others.
  int fail_call() {
    broken_ = true;
    return 0;
  }

  template <class T>
  bool reply(wire::Type type, const T& body, const void* extra = nullptr, uint32_t extra_size = 0) {
    return wire::send_message(sock_, type, &body, sizeof body, extra, extra_size);
  }

  bool on_open(uint32_t size) {
    wire::Open req{};
    // A connection that already has a file cannot open another, even after its handle was closed,
    // because file_ stays set.
    if (file_ || size < sizeof req || !wire::recv_exact(sock_, &req, sizeof req)) return false;
    // The length is bounded before it sizes the string, and the message must hold exactly the
    // fixed part plus the name.
    if (req.name_length > wire::kMaxName || size != sizeof req + req.name_length) return false;
    std::string name(req.name_length, '\0');
    if (!wire::recv_exact(sock_, name.data(), name.size())) return false;
    wire::OpenDone done{};
    // A failed open is answered with its status and the connection stays, so the process may try
    // another name on it.
    done.status = open(name, req.desired_access, req.share_mode);
    if (NT_SUCCESS(done.status)) {
      done.file_id = file_->id;
      done.token = file_->token;
    }
    return reply(wire::Type::OpenDone, done);
  }

  // Creates the file object, offers it to the driver and registers the file only after the driver
  // accepts. Every failure after the device look-up has to give back the device reference; on
  // success the File takes it over.
  NTSTATUS open(const std::string& name, uint32_t access, uint32_t share) {
    if (name.empty() || name.find('\0') != std::string::npos) return STATUS_OBJECT_NAME_INVALID;
    PDEVICE_OBJECT device = nullptr;
    NTSTATUS status = io::reference_device_by_dos_name(name, &device);
    if (!NT_SUCCESS(status)) return status;
    auto* object = static_cast<PFILE_OBJECT>(ExAllocatePoolWithTag(NonPagedPool, sizeof(FILE_OBJECT), 'eliF'));
    if (!object) {
      io::release_device(device);
      return STATUS_INSUFFICIENT_RESOURCES;
    }
    std::memset(object, 0, sizeof *object);
    object->Type = IO_TYPE_FILE;
    object->Size = sizeof(FILE_OBJECT);
    object->DeviceObject = device;
    // These two flags are what admit() later checks against the control code. Opened with
    // GENERIC_READ alone, ReadAccess is true and WriteAccess false, so a code that demands write
    // access is refused.
    object->ReadAccess = (access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA | MAXIMUM_ALLOWED)) != 0;
    object->WriteAccess = (access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | MAXIMUM_ALLOWED)) != 0;
    object->SharedRead = (share & FILE_SHARE_READ) != 0;
    object->SharedWrite = (share & FILE_SHARE_WRITE) != 0;
    object->SharedDelete = (share & FILE_SHARE_DELETE) != 0;
    make_unicode_string("", &object->FileName);
    status = send_file_request(device, object, IRP_MJ_CREATE, this, [&](PIO_STACK_LOCATION s) {
      s->Parameters.Create.ShareAccess = static_cast<USHORT>(share);
    });
    // A refused create leaves no open file, so neither cleanup nor close is sent; the object is
    // just freed.
    if (!NT_SUCCESS(status)) {
      free_file_object(object);
      io::release_device(device);
      return status;
    }
    auto f = std::make_shared<File>();
    f->owner = process_;
    f->object = object;
    f->device = device;
    f->connections = 1;
    {
      Files& all = files();
      std::lock_guard lock(all.mutex);
      // Id, token and map entry are set under one lock, so an attaching connection cannot find a
      // half-filled entry.
      f->id = all.next_id++;
      f->token = all.tokens();
      all.by_id[f->id] = f;
    }
    file_ = f;
    return STATUS_SUCCESS;
  }

  // Joins this connection to a file opened over another one, so that a process can have several
  // requests on one handle at the same time.
  bool on_attach(uint32_t size) {
    wire::Attach req{};
    if (file_ || size != sizeof req || !wire::recv_exact(sock_, &req, sizeof req)) return false;
    std::shared_ptr<File> f;
    {
      std::lock_guard lock(files().mutex);
      auto it = files().by_id.find(req.file_id);
      if (it != files().by_id.end()) f = it->second;
    }
    // Unknown id, wrong token and foreign process share this one status; the reply does not tell
    // them apart.
    wire::AttachDone done{STATUS_INVALID_HANDLE};
    if (f && f->token == req.token && f->owner->pid == process_->pid && f->owner->start_time == process_->start_time) {
      // The flag is tested and the count raised under one lock, so no connection joins once
      // cleanup() has set handle_closed.
      std::lock_guard lock(f->mutex);
      if (f->handle_closed) {
        done.status = STATUS_FILE_CLOSED;
      } else {
        ++f->connections;
        file_ = f;
        done.status = STATUS_SUCCESS;
      }
    }
    return reply(wire::Type::AttachDone, done);
  }

  bool on_close(uint32_t size) {
    if (size != 0) return false;
    wire::CloseDone done{STATUS_INVALID_HANDLE};
    if (file_) {
      // The process is still there, so the driver gets this connection as its caller. Other
      // connections of the handle keep their file_ but have further requests refused. A repeated
      // close also answers success.
      cleanup(file_, this);
      done.status = STATUS_SUCCESS;
    }
    return reply(wire::Type::CloseDone, done);
  }

  // Passes a text command to pnp::control() and returns its answer. It needs no open file.
  bool on_control(uint32_t size) {
    wire::Control req{};
    if (size < sizeof req || !wire::recv_exact(sock_, &req, sizeof req)) return false;
    if (req.length > wire::kMaxControlText || size != sizeof req + req.length) return false;
    std::string text(req.length, '\0');
    if (!wire::recv_exact(sock_, text.data(), text.size())) return false;
    wire::ControlDone done{};
    std::string answer = pnp::control(text, &done.status);
    done.length = static_cast<uint32_t>(answer.size());
    return reply(wire::Type::ControlDone, done, answer.data(), done.length);
  }

  bool answer_ioctl(NTSTATUS status, ULONG_PTR information, const void* data, uint32_t length) {
    wire::IoctlDone done{status, length, information};
    return reply(wire::Type::IoctlDone, done, data, length);
  }

  // A request admitted on the file: outstanding, so the file object stays,
  // until the admission goes (then the file is closed if it was the last
  // one on a closed handle).
  class Admission {
   public:
    Admission() = default;
    Admission(const Admission&) = delete;
    Admission& operator=(Admission&& other) noexcept {
      std::swap(file_, other.file_);
      return *this;
    }
    ~Admission() {
      if (!file_) return;
      {
        std::lock_guard lock(file_->mutex);
        --file_->outstanding;
      }
      maybe_close(file_);
    }

    // Counts a request outstanding on `file`; false when its handle is closed.
    bool take(const std::shared_ptr<File>& file) {
      std::lock_guard lock(file->mutex);
      if (file->handle_closed) return false;
      ++file->outstanding;
      file_ = file;
      return true;
    }

   private:
    std::shared_ptr<File> file_;
  };

  // Admits a request on the file, or says why not.
  NTSTATUS admit(uint32_t code, Admission* admission) {
    if (!file_) return STATUS_INVALID_HANDLE;
    Admission taken;
    if (!taken.take(file_)) return STATUS_FILE_CLOSED;
    const ULONG method = METHOD_FROM_CTL_CODE(code);
    const ULONG access = (code >> 14) & 3;
    if (io::is_deleted(file_->device)) return STATUS_DEVICE_DOES_NOT_EXIST;
    if (method == METHOD_IN_DIRECT || method == METHOD_OUT_DIRECT) return STATUS_NOT_SUPPORTED;
    if (((access & FILE_READ_ACCESS) && !file_->object->ReadAccess) ||
        ((access & FILE_WRITE_ACCESS) && !file_->object->WriteAccess))
      return STATUS_ACCESS_DENIED;
    *admission = std::move(taken);
    return STATUS_SUCCESS;
  }

  // An I/O control request that came on the socket: its buffers follow.
  bool on_ioctl(uint32_t size) {
    wire::Ioctl req{};
    if (size < sizeof req || !wire::recv_exact(sock_, &req, sizeof req)) return false;
    const bool neither = METHOD_FROM_CTL_CODE(req.code) == METHOD_NEITHER;
    const uint64_t in = req.input_length, out = req.output_length;
    const uint64_t body = in + (neither ? out : 0);
    if (size - sizeof req != body) return false;
    Buffers b;
    NTSTATUS refused = prepare(req.code, in, out, &b);
    if (!NT_SUCCESS(refused)) return wire::skip_bytes(sock_, body) && answer_ioctl(refused, 0, nullptr, 0);
    if (!wire::recv_exact(sock_, b.in, in) || (neither && !wire::recv_exact(sock_, b.out, out))) return false;
    if (!neither && out > in) std::memset(b.in + in, 0, out - in);
    const Result r = dispatch(req.code, in, out, b);
    return !r.gone && !broken_ && answer_ioctl(r.status, r.information, r.data, r.length);
  }

  // The block of the connection's shared-memory channel, mapped here.
  bool on_channel(uint32_t size, int fd) {
    wire::ChannelDone done{STATUS_INVALID_PARAMETER};
    struct stat st{};
    if (size != 0 || channel_ || fd < 0 || ::fstat(fd, &st) != 0 || st.st_size != wire::kChannelBytes) {
      if (fd >= 0) ::close(fd);
      return size == 0 && reply(wire::Type::ChannelDone, done);
    }
    void* block = ::mmap(nullptr, wire::kChannelBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (block == MAP_FAILED) {
      done.status = STATUS_INSUFFICIENT_RESOURCES;
      return reply(wire::Type::ChannelDone, done);
    }
    channel_ = static_cast<wire::ChannelBlock*>(block);
    done.status = STATUS_SUCCESS;
    return reply(wire::Type::ChannelDone, done);
  }

  enum class Turn { ChannelRequest, SocketMessage, Gone };

  // Waits until the caller posts a request on the channel or says a socket
  // message comes (only the state word says so: data on the socket alone
  // would leave its announcement behind for a message that never comes);
  // the socket is looked at whenever a wait ends with nothing new (a
  // hang-up wakes the wait), so a caller that is gone is noticed.
  Turn await_turn() {
    // A caller's calls often come in runs (the service's tick): the next one
    // is looked for a little before the thread sleeps.
    constexpr int kSpinUs = 5;
    constexpr int kLookMs = 100;
    for (;;) {
      const wire::ChannelState state = wire::channel_state(channel_);
      if (state == wire::ChannelState::Request) return Turn::ChannelRequest;
      if (state == wire::ChannelState::Socket) {
        __atomic_store_n(&channel_->state, static_cast<uint32_t>(wire::ChannelState::Idle), __ATOMIC_RELEASE);
        return Turn::SocketMessage;
      }
      wire::channel_wait(channel_, state, wire::ChannelSide::Host, kSpinUs, kLookMs);
      if (wire::channel_state(channel_) != state) continue;
      pollfd p{sock_, POLLRDHUP, 0};
      if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) return Turn::Gone;
    }
  }

  // An I/O control request posted on the channel: the header words are read
  // once and checked, the buffers copied in, and the answer written back.
  bool on_channel_ioctl() {
    wire::ChannelBlock* c = channel_;
    __atomic_store_n(&c->state, static_cast<uint32_t>(wire::ChannelState::Running), __ATOMIC_RELEASE);
    const uint32_t code = __atomic_load_n(&c->code, __ATOMIC_RELAXED);
    const uint64_t in = __atomic_load_n(&c->input_length, __ATOMIC_RELAXED);
    const uint64_t out = __atomic_load_n(&c->output_length, __ATOMIC_RELAXED);
    const bool neither = METHOD_FROM_CTL_CODE(code) == METHOD_NEITHER;
    auto answer = [&](NTSTATUS status, uint64_t information, const uint8_t* data, uint32_t length) {
      if (length) std::memcpy(wire::channel_data(c), data, length);
      c->status = status;
      c->information = information;
      c->data_length = length;
      wire::channel_set(c, wire::ChannelState::Done, wire::ChannelSide::Host);
    };
    if (!wire::channel_fits(neither, in, out)) {
      answer(STATUS_INVALID_PARAMETER, 0, nullptr, 0);
      return true;
    }
    Buffers b;
    NTSTATUS refused = prepare(code, in, out, &b);
    if (!NT_SUCCESS(refused)) {
      answer(refused, 0, nullptr, 0);
      return true;
    }
    const uint8_t* data = wire::channel_data(c);
    std::memcpy(b.in, data, in);
    if (neither) std::memcpy(b.out, data + wire::channel_output_at(true, in), out);
    if (!neither && out > in) std::memset(b.in + in, 0, out - in);
    serving_channel_ = true;
    const Result r = dispatch(code, in, out, b);
    serving_channel_ = false;
    const bool ok = !r.gone && !broken_;
    if (ok) answer(r.status, r.information, r.data, r.length);
    return ok;
  }

  // A request of the host's own is about to go over the socket while a
  // channel request is dispatched: the caller is told to read it there.
  void announce_callback() {
    if (serving_channel_ && !broken_) wire::channel_set(channel_, wire::ChannelState::Callback, wire::ChannelSide::Host);
  }

  // A request's buffers, and its admission: the request is outstanding
  // while they are.
  struct Buffers {
    uint8_t* in = nullptr;
    uint8_t* out = nullptr;
    Admission admission;
  };
  struct Result {
    NTSTATUS status = STATUS_SUCCESS;
    ULONG_PTR information = 0;
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    bool gone = false;  // the caller went away while the request was pending
  };

  // Admits a request and finds room for its buffers.
  NTSTATUS prepare(uint32_t code, uint64_t in, uint64_t out, Buffers* b) {
    if (in > wire::kMaxTransfer || out > wire::kMaxTransfer) return STATUS_INSUFFICIENT_RESOURCES;
    Admission admission;
    NTSTATUS refused = admit(code, &admission);
    if (!NT_SUCCESS(refused)) return refused;
    const bool neither = METHOD_FROM_CTL_CODE(code) == METHOD_NEITHER;
    const uint64_t out_at = wire::channel_output_at(neither, in);
    uint8_t* base = buffer_.ensure(neither ? out_at + out : std::max(in, out));
    if (!base) return STATUS_INSUFFICIENT_RESOURCES;
    b->in = base;
    b->out = base + out_at;
    b->admission = std::move(admission);
    return STATUS_SUCCESS;
  }

  // Sends IRP_MJ_DEVICE_CONTROL down the device's stack and waits for it.
  Result dispatch(uint32_t code, uint64_t in, uint64_t out, const Buffers& b) {
    const bool neither = METHOD_FROM_CTL_CODE(code) == METHOD_NEITHER;
    PDEVICE_OBJECT top = io::attached_top(file_->device);
    PIRP irp = io::allocate_host_irp(top->StackSize, &completion_);
    if (!irp) return {STATUS_INSUFFICIENT_RESOURCES};
    irp->RequestorMode = UserMode;
    irp->Tail.Overlay.OriginalFileObject = file_->object;
    PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
    stack->MajorFunction = IRP_MJ_DEVICE_CONTROL;
    stack->FileObject = file_->object;
    stack->Parameters.DeviceIoControl.IoControlCode = code;
    stack->Parameters.DeviceIoControl.InputBufferLength = static_cast<ULONG>(in);
    stack->Parameters.DeviceIoControl.OutputBufferLength = static_cast<ULONG>(out);
    if (neither) {
      stack->Parameters.DeviceIoControl.Type3InputBuffer = in ? b.in : nullptr;
      irp->UserBuffer = out ? b.out : nullptr;
      add_user_buffer(b.in, in);
      add_user_buffer(b.out, out);
    } else {
      irp->AssociatedIrp.SystemBuffer = (in || out) ? b.in : nullptr;
    }
    {
      CallerScope scope(this);
      io::call_driver(top, irp);
    }
    Result r;
    if (!completion_.wait(sock_)) {
      // The caller went away with the request pending: cancel it, as a
      // thread's end cancels its requests, and wait for the driver to finish.
      r.gone = true;
      IoCancelIrp(irp);
      completion_.wait();
    }
    r.status = irp->IoStatus.Status;
    r.information = irp->IoStatus.Information;
    IoFreeIrp(irp);
    if (neither) {
      remove_user_buffer(b.in);
      remove_user_buffer(b.out);
    }
    if (!NT_ERROR(r.status)) {
      r.length = static_cast<uint32_t>(neither ? out : std::min<uint64_t>(r.information, out));
      r.data = neither ? b.out : b.in;
    }
    return r;
  }

  const int sock_;
  std::shared_ptr<Process> process_;
  std::shared_ptr<File> file_;
  Completion completion_;
  memory::LowBuffer buffer_;
  wire::ChannelBlock* channel_ = nullptr;  // the connection's channel, once the caller gave one
  bool serving_channel_ = false;           // a channel request is being dispatched
  bool broken_ = false;  // the caller went away or answered out of turn
};

// Binds a socket to a name inside an open directory. Going through /proc/self/fd keeps the path
// short, since sun_path is small and the directory's real path may not fit.
int bind_in(int dir_fd, const std::string& name) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string path = "/proc/self/fd/" + std::to_string(dir_fd) + "/" + name;
  // Equal length is refused too, because the terminator needs the last byte.
  if (path.size() >= sizeof addr.sun_path) return -1;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (sock < 0) return -1;
  if (::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(sock);
    return -1;
  }
  return sock;
}

// A socket file may be left over from a host that has ended. Connecting tells the cases apart: it
// succeeds only with a listener behind the name, and fails for a stale or absent file.
bool someone_listens(int dir_fd, const std::string& name) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string path = "/proc/self/fd/" + std::to_string(dir_fd) + "/" + name;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  bool yes = sock >= 0 && ::connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  if (sock >= 0) ::close(sock);
  return yes;
}

}  // namespace

int listen_socket(const std::filesystem::path& run_dir) {
  std::error_code ec;
  // The error is not looked at here; if the directory is unusable, the open below fails and logs
  // it.
  std::filesystem::create_directories(run_dir, ec);
  int dir_fd = ::open(run_dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) {
    logf("kernel host: cannot open %s: %s", run_dir.c_str(), std::strerror(errno));
    return -1;
  }
  // Has to come before the unlink, which would otherwise take the name away from a running host.
  if (someone_listens(dir_fd, wire::kSocketName)) {
    log("kernel host: another kernel host already serves this machine");
    ::close(dir_fd);
    return -1;
  }
  ::unlinkat(dir_fd, wire::kSocketName, 0);
  // The pid keeps the temporary names of two hosts starting together apart.
  std::string temporary = std::string(wire::kSocketName) + "." + std::to_string(::getpid());
  ::unlinkat(dir_fd, temporary.c_str(), 0);
  int sock = bind_in(dir_fd, temporary);
  // Listening comes before the rename, so a process that finds the final name can connect at once
  // and is not refused by a socket that is merely bound.
  if (sock < 0 || ::listen(sock, 128) != 0 || ::renameat(dir_fd, temporary.c_str(), dir_fd, wire::kSocketName) != 0) {
    logf("kernel host: cannot listen on %s: %s", (run_dir / wire::kSocketName).c_str(), std::strerror(errno));
    if (sock >= 0) ::close(sock);
    ::unlinkat(dir_fd, temporary.c_str(), 0);
    ::close(dir_fd);
    return -1;
  }
  ::close(dir_fd);
  return sock;
}

void serve(int listen_fd, int signal_fd) {
  pollfd fds[2] = {{listen_fd, POLLIN, 0}, {signal_fd, POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      logf("kernel host: poll: %s", std::strerror(errno));
      return;
    }
    // Looked at before the listening socket, so a signal wins over waiting connections. Returning
    // leaves existing connections running; shutdown() ends those.
    if (fds[1].revents & POLLIN) {
      signalfd_siginfo info{};
      ssize_t n = ::read(signal_fd, &info, sizeof info);
      if (n == sizeof info) logf("kernel host: signal %u, shutting down", info.ssi_signo);
      return;
    }
    if (!(fds[0].revents & POLLIN)) continue;
    int sock = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (sock < 0) continue;
    ucred cred{};
    socklen_t length = sizeof cred;
    // The kernel recorded these credentials for the peer, so pid and uid do not depend on anything
    // the process sends.
    if (::getsockopt(sock, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) {
      ::close(sock);
      continue;
    }
    auto* c = new Connection(sock, process_for(cred.pid, cred.uid));
    {
      Connections& all = connections();
      std::lock_guard lock(all.mutex);
      // Must precede the thread: a connection that ended at once would erase itself first, and the
      // later insert would leave a dangling pointer in the set.
      all.live.insert(c);
    }
    // The thread owns the connection and deletes it. Nobody joins it; shutdown() learns of its end
    // through the live set.
    std::thread([c] {
      c->run();
      delete c;
    }).detach();
  }
}

bool shutdown(std::chrono::milliseconds grace) {
  Connections& all = connections();
  std::unique_lock lock(all.mutex);
  // The lock is held across the loop, so no connection can be destroyed while it is being hung up.
  // The wait below releases it, which lets the destructors proceed.
  for (Connection* c : all.live) c->hang_up();
  bool done = all.empty.wait_for(lock, grace, [&] { return all.live.empty(); });
  if (!done) logf("kernel host: %zu connections still inside drivers", all.live.size());
  return done;
}

}  // namespace ntos::server
