// Device access from user mode: a device handle is a file object in the
// kernel host, reached over the machine's socket. Each concurrent call on a
// handle uses a connection of its own (idle ones are kept for the next
// call), so calls from several threads on one handle run side by side.
// Each connection has a shared-memory channel as well (device_channel.h):
// calls whose buffers fit it cross through it with a futex wake, the others
// through the socket. While the host dispatches a call it may ask this
// process to map or unmap a shared-memory object or to name the kernel
// object behind a handle; those are served here, in the calling thread,
// before the call returns.
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <device_channel.h>
#include <device_wire.h>
#include <ntstatus.h>
#include <winioctl.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device.h"
#include "handles.h"
#include "machine.h"
#include "object_export.h"

extern "C" DECLSPEC_EXPORT ULONG RtlNtStatusToDosError(NTSTATUS status);

namespace k32 {
namespace {

namespace wire = device_wire;

// Views the kernel host had this process map; only these may it unmap.
struct KernelViews {
  std::mutex mutex;
  std::map<uint64_t, uint64_t> views;  // address -> length
};
KernelViews& kernel_views() {
  static KernelViews* v = new KernelViews;
  return *v;
}

// Connects to ROOT/run/kernel.sock; -1 with errno set when there is none.
int connect_kernel() {
  std::filesystem::path dir = machine::run_dir();
  if (dir.empty()) {
    errno = ENOENT;
    return -1;
  }
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string path = (dir / wire::kSocketName).string();
  int dir_fd = -1;
  if (path.size() >= sizeof addr.sun_path) {
    // A long machine root: reach the socket through a descriptor of its folder.
    dir_fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) return -1;
    path = "/proc/self/fd/" + std::to_string(dir_fd) + "/" + wire::kSocketName;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (sock >= 0 && ::connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    int e = errno;
    ::close(sock);
    sock = -1;
    errno = e;
  }
  if (dir_fd >= 0) ::close(dir_fd);
  return sock;
}

// Reads the body of a message whose header said `size`, expecting `T`.
template <class T>
bool read_body(int sock, uint32_t size, T* body) {
  if (size < sizeof(T)) return false;
  return wire::recv_exact(sock, body, sizeof(T)) && wire::skip_bytes(sock, size - sizeof(T));
}

bool serve_map(int sock, uint32_t size, int fd) {
  wire::MapView req{};
  bool ok = read_body(sock, size, &req);
  wire::MapViewDone done{};
  if (!ok) {
    if (fd >= 0) ::close(fd);
    return false;
  }
  if (fd < 0 || req.length == 0 || req.length > (1ull << 31) || (req.offset & 0xFFF) != 0) {
    done.error = EINVAL;
  } else {
    void* p = ::mmap(nullptr, req.length, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_32BIT, fd, static_cast<off_t>(req.offset));
    if (p == MAP_FAILED) {
      done.error = errno;
    } else {
      done.address = reinterpret_cast<uint64_t>(p);
      std::lock_guard lock(kernel_views().mutex);
      kernel_views().views[done.address] = req.length;
    }
  }
  if (fd >= 0) ::close(fd);
  return wire::send_message(sock, wire::Type::MapViewDone, &done, sizeof done);
}

bool serve_unmap(int sock, uint32_t size) {
  wire::UnmapView req{};
  if (!read_body(sock, size, &req)) return false;
  wire::UnmapViewDone done{EINVAL};
  {
    std::lock_guard lock(kernel_views().mutex);
    auto& views = kernel_views().views;
    auto it = views.find(req.address);
    if (it != views.end() && it->second == req.length) {
      ::munmap(reinterpret_cast<void*>(it->first), it->second);
      views.erase(it);
      done.error = 0;
    }
  }
  return wire::send_message(sock, wire::Type::UnmapViewDone, &done, sizeof done);
}

bool serve_resolve(int sock, uint32_t size) {
  wire::ResolveHandle req{};
  if (!read_body(sock, size, &req)) return false;
  wire::ResolveHandleDone done{};
  HANDLE h = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(req.handle));
  if (auto object = lookup_handle(h)) {
    done.global_id = object_global_id(h);
    std::strncpy(done.type_name, object->type_name(), sizeof done.type_name - 1);
  }
  return wire::send_message(sock, wire::Type::ResolveHandleDone, &done, sizeof done);
}

// Reads one message: a request of the host's, which is served, or else the
// answer of type `answer`, whose body size goes to *size (*answered true).
// False when the connection broke or the host spoke out of turn.
bool read_message(int sock, wire::Type answer, uint32_t* size, bool* answered) {
  *answered = false;
  wire::Header h{};
  int fd = -1;
  if (!wire::recv_header(sock, &h, &fd)) return false;
  auto type = static_cast<wire::Type>(h.type);
  if (type != wire::Type::MapView && fd >= 0) {
    ::close(fd);
    fd = -1;
  }
  switch (type) {
    case wire::Type::MapView: return serve_map(sock, h.size, fd);
    case wire::Type::UnmapView: return serve_unmap(sock, h.size);
    case wire::Type::ResolveHandle: return serve_resolve(sock, h.size);
    default:
      if (type != answer) return false;
      *size = h.size;
      *answered = true;
      return true;
  }
}

// Reads messages until the answer of type `answer` arrives, serving the
// host's requests meanwhile. Returns the answer's body size, or false when the
// connection broke or the host spoke out of turn.
bool await_answer(int sock, wire::Type answer, uint32_t* size) {
  for (;;) {
    bool answered = false;
    if (!read_message(sock, answer, size, &answered)) return false;
    if (answered) return true;
  }
}

// One connection to the host: its socket and, when the host took one, its
// shared-memory channel.
struct Link {
  int sock = -1;
  wire::ChannelBlock* channel = nullptr;
};

void close_link(Link& link) {
  if (link.channel) ::munmap(link.channel, wire::kChannelBytes);
  if (link.sock >= 0) ::close(link.sock);
  link = Link{};
}

// Makes the connection's channel block and hands it to the host; without
// one (no memory, an older host) the connection keeps to its socket.
void open_channel(Link& link) {
  int fd = ::memfd_create("device-channel", MFD_CLOEXEC);
  if (fd < 0) return;
  void* block = MAP_FAILED;
  if (::ftruncate(fd, wire::kChannelBytes) == 0)
    block = ::mmap(nullptr, wire::kChannelBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  uint32_t size = 0;
  wire::ChannelDone done{STATUS_UNSUCCESSFUL};
  const bool sent = block != MAP_FAILED && wire::send_message(link.sock, wire::Type::Channel, nullptr, 0, nullptr, 0, fd);
  ::close(fd);
  if (sent && await_answer(link.sock, wire::Type::ChannelDone, &size) && read_body(link.sock, size, &done) &&
      NT_SUCCESS(done.status)) {
    link.channel = static_cast<wire::ChannelBlock*>(block);
    return;
  }
  if (block != MAP_FAILED) ::munmap(block, wire::kChannelBytes);
}

// Before a message goes on the socket of a connection with a channel, the
// host is told to read the socket.
void announce_socket(const Link& link) {
  if (link.channel) wire::channel_set(link.channel, wire::ChannelState::Socket, wire::ChannelSide::Caller);
}

// The kernel host's file object behind one device handle.
class DeviceFile {
 public:
  DeviceFile(Link first, uint64_t id, uint64_t token) : id_(id), token_(token) { idle_.push_back(first); }
  ~DeviceFile() {
    for (Link& l : idle_) close_link(l);
  }

  // A connection for one call: an idle one, or a new one attached to the file.
  Link acquire(DWORD* error) {
    {
      std::lock_guard lock(mutex_);
      if (closed_) {
        *error = ERROR_INVALID_HANDLE;
        return {};
      }
      if (!idle_.empty()) {
        Link l = idle_.back();
        idle_.pop_back();
        return l;
      }
    }
    return attach(error);
  }

  // Gives a connection back after a call; a broken one is dropped.
  void release(Link link, bool usable) {
    std::lock_guard lock(mutex_);
    if (!usable || closed_ || idle_.size() >= kMaxIdle) {
      close_link(link);
      return;
    }
    idle_.push_back(link);
  }

  // The handle's last close: the host runs cleanup (cancelling what is still
  // pending on the file) and, once nothing is outstanding, close.
  void close_file() {
    std::vector<Link> idle;
    {
      std::lock_guard lock(mutex_);
      if (closed_) return;
      closed_ = true;
      idle.swap(idle_);
    }
    DWORD error = 0;
    Link link;
    if (!idle.empty()) {
      link = idle.back();
      idle.pop_back();
    } else {
      link = attach(&error);
    }
    if (link.sock >= 0) {
      uint32_t size = 0;
      announce_socket(link);
      if (wire::send_message(link.sock, wire::Type::Close, nullptr, 0) &&
          await_answer(link.sock, wire::Type::CloseDone, &size))
        wire::skip_bytes(link.sock, size);
      close_link(link);
    }
    for (Link& l : idle) close_link(l);
  }

 private:
  static constexpr size_t kMaxIdle = 8;

  Link attach(DWORD* error) {
    int sock = connect_kernel();
    if (sock < 0) {
      *error = ERROR_DEVICE_NOT_CONNECTED;
      return {};
    }
    wire::Attach req{id_, token_};
    wire::AttachDone done{};
    uint32_t size = 0;
    if (!wire::send_message(sock, wire::Type::Attach, &req, sizeof req) ||
        !await_answer(sock, wire::Type::AttachDone, &size) || !read_body(sock, size, &done)) {
      ::close(sock);
      *error = ERROR_DEVICE_NOT_CONNECTED;
      return {};
    }
    if (!NT_SUCCESS(done.status)) {
      ::close(sock);
      *error = RtlNtStatusToDosError(done.status);
      return {};
    }
    Link link{sock, nullptr};
    open_channel(link);
    return link;
  }

  const uint64_t id_;
  const uint64_t token_;
  std::mutex mutex_;
  std::vector<Link> idle_;
  bool closed_ = false;
};

// The handle-table entry. Closing the last handle closes the file at once,
// even while a call on another thread still holds the file.
class DeviceHandle : public Object {
 public:
  explicit DeviceHandle(std::shared_ptr<DeviceFile> file) : file_(std::move(file)) {}
  ~DeviceHandle() override { file_->close_file(); }
  const char* type_name() const override { return "Device"; }
  std::shared_ptr<DeviceFile> file() const { return file_; }

 private:
  std::shared_ptr<DeviceFile> file_;
};

// One I/O control exchange through the channel. False when the connection broke.
bool channel_exchange(const Link& link, DWORD code, const void* in, DWORD in_length, void* out, DWORD out_length,
                      NTSTATUS* status, DWORD* returned) {
  // Most answers come within tens of microseconds: looked for, not slept for.
  constexpr int kSpinUs = 50;
  constexpr int kLookMs = 100;
  wire::ChannelBlock* c = link.channel;
  const bool neither = METHOD_FROM_CTL_CODE(code) == METHOD_NEITHER;
  uint8_t* data = wire::channel_data(c);
  if (in_length) std::memcpy(data, in, in_length);
  if (neither && out_length) std::memcpy(data + wire::channel_output_at(true, in_length), out, out_length);
  c->code = code;
  c->input_length = in_length;
  c->output_length = out_length;
  wire::channel_set(c, wire::ChannelState::Request, wire::ChannelSide::Caller);
  for (;;) {
    const wire::ChannelState state = wire::channel_state(c);
    if (state == wire::ChannelState::Done) break;
    if (state == wire::ChannelState::Callback) {
      // The host's own request comes on the socket: serve it, then wait on.
      __atomic_store_n(&c->state, static_cast<uint32_t>(wire::ChannelState::Running), __ATOMIC_RELEASE);
      uint32_t size = 0;
      bool answered = false;
      if (!read_message(link.sock, wire::Type::IoctlDone, &size, &answered) || answered) return false;
      continue;
    }
    wire::channel_wait(c, state, wire::ChannelSide::Caller, kSpinUs, kLookMs);
    if (wire::channel_state(c) == state) {
      // Still no answer: a host that went away hangs up the socket.
      pollfd p{link.sock, POLLRDHUP, 0};
      if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) return false;
    }
  }
  const uint32_t length = c->data_length;
  if (length > out_length) return false;
  if (length) std::memcpy(out, data, length);
  *status = c->status;
  const uint64_t info = c->information;
  *returned = static_cast<DWORD>(info < out_length ? info : out_length);
  if (!neither) *returned = length;
  __atomic_store_n(&c->state, static_cast<uint32_t>(wire::ChannelState::Idle), __ATOMIC_RELEASE);
  return true;
}

// One I/O control exchange on `sock`. False when the connection broke.
bool exchange(int sock, DWORD code, const void* in, DWORD in_length, void* out, DWORD out_length,
              NTSTATUS* status, DWORD* returned) {
  wire::Ioctl req{code, in_length, out_length, 0};
  bool neither = METHOD_FROM_CTL_CODE(code) == METHOD_NEITHER;
  wire::Header h{static_cast<uint32_t>(wire::Type::Ioctl),
                 static_cast<uint32_t>(sizeof req + in_length + (neither ? out_length : 0))};
  iovec iov[4] = {{&h, sizeof h},
                  {&req, sizeof req},
                  {const_cast<void*>(in), in_length},
                  {out, neither ? out_length : 0}};
  if (!wire::send_all(sock, iov, 4)) return false;
  uint32_t size = 0;
  if (!await_answer(sock, wire::Type::IoctlDone, &size)) return false;
  wire::IoctlDone done{};
  if (size < sizeof done || !wire::recv_exact(sock, &done, sizeof done)) return false;
  if (done.data_length > out_length || size != sizeof done + done.data_length) return false;
  if (done.data_length && !wire::recv_exact(sock, out, done.data_length)) return false;
  *status = done.status;
  uint64_t info = done.information;
  *returned = static_cast<DWORD>(info < out_length ? info : out_length);
  if (!neither) *returned = done.data_length;
  return true;
}

}  // namespace

HANDLE open_device(const char* name, DWORD desired_access, DWORD share_mode) {
  if (!name || !*name) return fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
  size_t length = std::strlen(name);
  if (length > wire::kMaxName) return fail(ERROR_FILENAME_EXCED_RANGE, INVALID_HANDLE_VALUE);
  int sock = connect_kernel();
  if (sock < 0) return fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
  wire::Open req{desired_access, share_mode, static_cast<uint32_t>(length)};
  wire::OpenDone done{};
  uint32_t size = 0;
  if (!wire::send_message(sock, wire::Type::Open, &req, sizeof req, name, static_cast<uint32_t>(length)) ||
      !await_answer(sock, wire::Type::OpenDone, &size) || !read_body(sock, size, &done)) {
    ::close(sock);
    return fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
  }
  if (!NT_SUCCESS(done.status)) {
    ::close(sock);
    return fail(RtlNtStatusToDosError(done.status), INVALID_HANDLE_VALUE);
  }
  Link first{sock, nullptr};
  open_channel(first);
  auto file = std::make_shared<DeviceFile>(first, done.file_id, done.token);
  HANDLE h = insert_handle(std::make_shared<DeviceHandle>(file));
  if (!h) {
    file->close_file();
    return fail(ERROR_NOT_ENOUGH_MEMORY, INVALID_HANDLE_VALUE);
  }
  SetLastError(ERROR_SUCCESS);
  return h;
}

}  // namespace k32

extern "C" {

BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer, DWORD nInBufferSize,
                            LPVOID lpOutBuffer, DWORD nOutBufferSize, LPDWORD lpBytesReturned,
                            LPOVERLAPPED lpOverlapped) {
  std::shared_ptr<k32::DeviceFile> file;
  if (auto handle = k32::lookup_as<k32::DeviceHandle>(hDevice)) file = handle->file();
  if (!file) return k32::fail(ERROR_INVALID_HANDLE, FALSE);
  if ((!lpInBuffer && nInBufferSize) || (!lpOutBuffer && nOutBufferSize)) return k32::fail(ERROR_NOACCESS, FALSE);
  if (nInBufferSize > device_wire::kMaxTransfer || nOutBufferSize > device_wire::kMaxTransfer)
    return k32::fail(ERROR_NO_SYSTEM_RESOURCES, FALSE);

  DWORD error = 0;
  k32::Link link = file->acquire(&error);
  if (link.sock < 0) return k32::fail(error, FALSE);
  NTSTATUS status = STATUS_SUCCESS;
  DWORD returned = 0;
  bool ok;
  const bool neither = METHOD_FROM_CTL_CODE(dwIoControlCode) == METHOD_NEITHER;
  if (link.channel && device_wire::channel_fits(neither, nInBufferSize, nOutBufferSize)) {
    ok = k32::channel_exchange(link, dwIoControlCode, lpInBuffer, nInBufferSize, lpOutBuffer, nOutBufferSize, &status,
                               &returned);
  } else {
    k32::announce_socket(link);
    ok = k32::exchange(link.sock, dwIoControlCode, lpInBuffer, nInBufferSize, lpOutBuffer, nOutBufferSize, &status,
                       &returned);
  }
  file->release(link, ok);
  if (!ok) return k32::fail(ERROR_DEVICE_NOT_CONNECTED, FALSE);

  if (NT_ERROR(status)) returned = 0;
  if (lpBytesReturned) *lpBytesReturned = returned;
  if (lpOverlapped) {
    lpOverlapped->Internal = static_cast<ULONG_PTR>(static_cast<uint32_t>(status));
    lpOverlapped->InternalHigh = returned;
    if (lpOverlapped->hEvent) SetEvent(lpOverlapped->hEvent);
  }
  if (!NT_SUCCESS(status)) return k32::fail(RtlNtStatusToDosError(status), FALSE);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// The Win32 error a user-mode caller sees for a kernel status.
ULONG RtlNtStatusToDosError(NTSTATUS status) {
  struct Entry {
    NTSTATUS status;
    ULONG error;
  };
  static const Entry table[] = {
      {STATUS_SUCCESS, ERROR_SUCCESS},
      {STATUS_PENDING, ERROR_IO_PENDING},
      {STATUS_TIMEOUT, ERROR_TIMEOUT},
      {STATUS_DATATYPE_MISALIGNMENT, ERROR_NOACCESS},
      {STATUS_BUFFER_OVERFLOW, ERROR_MORE_DATA},
      {STATUS_NO_MORE_FILES, ERROR_NO_MORE_FILES},
      {STATUS_DEVICE_BUSY, ERROR_BUSY},
      {STATUS_NO_MORE_ENTRIES, ERROR_NO_MORE_ITEMS},
      {STATUS_UNSUCCESSFUL, ERROR_GEN_FAILURE},
      {STATUS_NOT_IMPLEMENTED, ERROR_INVALID_FUNCTION},
      {STATUS_INVALID_INFO_CLASS, ERROR_INVALID_PARAMETER},
      {STATUS_INFO_LENGTH_MISMATCH, ERROR_BAD_LENGTH},
      {STATUS_ACCESS_VIOLATION, ERROR_NOACCESS},
      {STATUS_INVALID_HANDLE, ERROR_INVALID_HANDLE},
      {STATUS_INVALID_PARAMETER, ERROR_INVALID_PARAMETER},
      {STATUS_NO_SUCH_DEVICE, ERROR_FILE_NOT_FOUND},
      {STATUS_NO_SUCH_FILE, ERROR_FILE_NOT_FOUND},
      {STATUS_INVALID_DEVICE_REQUEST, ERROR_INVALID_FUNCTION},
      {STATUS_END_OF_FILE, ERROR_HANDLE_EOF},
      {STATUS_NO_MEMORY, ERROR_NOT_ENOUGH_MEMORY},
      {STATUS_ACCESS_DENIED, ERROR_ACCESS_DENIED},
      {STATUS_BUFFER_TOO_SMALL, ERROR_INSUFFICIENT_BUFFER},
      {STATUS_OBJECT_TYPE_MISMATCH, ERROR_INVALID_HANDLE},
      {STATUS_OBJECT_NAME_INVALID, ERROR_INVALID_NAME},
      {STATUS_OBJECT_NAME_NOT_FOUND, ERROR_FILE_NOT_FOUND},
      {STATUS_OBJECT_NAME_COLLISION, ERROR_ALREADY_EXISTS},
      {STATUS_OBJECT_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND},
      {STATUS_DELETE_PENDING, ERROR_ACCESS_DENIED},
      {STATUS_PRIVILEGE_NOT_HELD, ERROR_PRIVILEGE_NOT_HELD},
      {STATUS_INSUFFICIENT_RESOURCES, ERROR_NO_SYSTEM_RESOURCES},
      {STATUS_DEVICE_NOT_CONNECTED, ERROR_DEVICE_NOT_CONNECTED},
      {STATUS_DEVICE_NOT_READY, ERROR_NOT_READY},
      {STATUS_IO_TIMEOUT, ERROR_SEM_TIMEOUT},
      {STATUS_NOT_SUPPORTED, ERROR_NOT_SUPPORTED},
      {STATUS_DEVICE_DOES_NOT_EXIST, ERROR_DEV_NOT_EXIST},
      {STATUS_INVALID_USER_BUFFER, ERROR_INVALID_USER_BUFFER},
      {STATUS_CANCELLED, ERROR_OPERATION_ABORTED},
      {STATUS_FILE_CLOSED, ERROR_INVALID_HANDLE},
      {STATUS_INVALID_DEVICE_STATE, ERROR_BAD_COMMAND},
      {STATUS_INVALID_BUFFER_SIZE, ERROR_INVALID_USER_BUFFER},
      {STATUS_NOT_FOUND, ERROR_NOT_FOUND},
  };
  for (const Entry& e : table)
    if (e.status == status) return e.error;
  // Success and informational codes without an entry carry no error.
  if (NT_SUCCESS(status)) return ERROR_SUCCESS;
  return ERROR_MR_MID_NOT_FOUND;
}

}  // extern "C"
