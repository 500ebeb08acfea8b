// The conversation between a process's device-access code (kernel32) and the
// kernel host, over the machine's socket ROOT/run/kernel.sock.
//
// A stream connection carries one request at a time: the caller sends a
// request and reads messages until its answer arrives. While the host
// dispatches an I/O control request it may ask the caller, on the same
// connection, to map a shared-memory object into its address space (the fd
// travels with the message), to unmap one, or to name the kernel object
// behind one of its handles; the caller answers each before the reply.
//
// A connection may also carry its small I/O control requests through a
// shared-memory channel (device_channel.h).
//
// One handle may use several connections (one per concurrent call): the
// first opens the device and gets a file id and token; the others attach to
// that file with both, from the same process. When every connection of a
// file is gone without a Close, the host runs cleanup and close for it.
#pragma once

#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace device_wire {

inline constexpr const char* kSocketName = "kernel.sock";
// Largest input or output buffer one request may carry.
inline constexpr uint32_t kMaxTransfer = 16u << 20;
inline constexpr uint32_t kMaxName = 512;
inline constexpr uint32_t kMaxControlText = 4096;

enum class Type : uint32_t {
  // caller -> host
  Open = 1,
  Attach = 2,
  Ioctl = 3,
  Close = 4,
  Control = 5,
  Channel = 6,  // the shared-memory channel's block travels with it (device_channel.h)
  // host -> caller: the answer to the request
  OpenDone = 0x101,
  AttachDone = 0x102,
  IoctlDone = 0x103,
  CloseDone = 0x104,
  ControlDone = 0x105,
  ChannelDone = 0x106,
  // host -> caller during an Ioctl, answered before the IoctlDone
  MapView = 0x201,
  UnmapView = 0x202,
  ResolveHandle = 0x203,
  // caller -> host: those answers
  MapViewDone = 0x301,
  UnmapViewDone = 0x302,
  ResolveHandleDone = 0x303,
};

struct Header {
  uint32_t type;
  uint32_t size;  // bytes after the header
};

struct Open {
  uint32_t desired_access;
  uint32_t share_mode;
  uint32_t name_length;  // the device name's bytes follow ("QuenPhysDevice0")
};
struct OpenDone {
  int32_t status;
  uint32_t reserved;
  uint64_t file_id;
  uint64_t token;
};
struct Attach {
  uint64_t file_id;
  uint64_t token;
};
struct AttachDone {
  int32_t status;
};
struct Ioctl {
  uint32_t code;
  uint32_t input_length;   // the input bytes follow
  uint32_t output_length;  // for METHOD_NEITHER the output buffer's bytes follow them
  uint32_t reserved;
};
struct IoctlDone {
  int32_t status;
  uint32_t data_length;  // output bytes that follow
  uint64_t information;
};
struct CloseDone {
  int32_t status;
};
struct Control {
  uint32_t length;  // the command text follows
};
struct ControlDone {
  int32_t status;
  uint32_t length;  // the answer text follows
};
struct ChannelDone {
  int32_t status;  // STATUS_SUCCESS once the host has mapped the block
};
struct MapView {
  uint64_t offset;  // page-aligned offset in the object
  uint64_t length;  // page-rounded
};
struct MapViewDone {
  uint64_t address;  // 0 when the mapping failed
  int32_t error;     // errno
  uint32_t reserved;
};
struct UnmapView {
  uint64_t address;
  uint64_t length;
};
struct UnmapViewDone {
  int32_t error;
};
struct ResolveHandle {
  uint32_t handle;
};
struct ResolveHandleDone {
  uint64_t global_id;  // 0 when the handle names no kernel object
  char type_name[32];
};

// Writes every byte of the vectors, passing `fd` along when it is >= 0.
inline bool send_all(int sock, iovec* iov, int count, int fd = -1) {
  union {
    char buf[CMSG_SPACE(sizeof(int))];
    cmsghdr align;
  } control;
  while (count > 0) {
    msghdr msg{};
    msg.msg_iov = iov;
    msg.msg_iovlen = static_cast<size_t>(count);
    if (fd >= 0) {
      std::memset(&control, 0, sizeof control);
      msg.msg_control = control.buf;
      msg.msg_controllen = sizeof control.buf;
      cmsghdr* c = CMSG_FIRSTHDR(&msg);
      c->cmsg_level = SOL_SOCKET;
      c->cmsg_type = SCM_RIGHTS;
      c->cmsg_len = CMSG_LEN(sizeof(int));
      std::memcpy(CMSG_DATA(c), &fd, sizeof(int));
    }
    ssize_t n = ::sendmsg(sock, &msg, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    fd = -1;  // sent with the first bytes
    size_t left = static_cast<size_t>(n);
    while (count > 0 && left >= iov->iov_len) {
      left -= iov->iov_len;
      ++iov;
      --count;
    }
    if (count > 0) {
      iov->iov_base = static_cast<char*>(iov->iov_base) + left;
      iov->iov_len -= left;
    }
  }
  return true;
}

inline bool send_message(int sock, Type type, const void* body, uint32_t size, const void* extra = nullptr,
                         uint32_t extra_size = 0, int fd = -1) {
  Header h{static_cast<uint32_t>(type), size + extra_size};
  iovec iov[3] = {{&h, sizeof h}, {const_cast<void*>(body), size}, {const_cast<void*>(extra), extra_size}};
  return send_all(sock, iov, extra_size ? 3 : 2, fd);
}

// Reads exactly `size` bytes; false at end of stream or on error.
inline bool recv_exact(int sock, void* data, size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    ssize_t n = ::recv(sock, p, size, 0);
    if (n == 0) return false;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Reads a header, taking an fd that came with it into *fd (else -1).
inline bool recv_header(int sock, Header* h, int* fd) {
  *fd = -1;
  union {
    char buf[CMSG_SPACE(sizeof(int))];
    cmsghdr align;
  } control;
  char* p = reinterpret_cast<char*>(h);
  size_t size = sizeof *h;
  while (size > 0) {
    iovec iov{p, size};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control.buf;
    msg.msg_controllen = sizeof control.buf;
    ssize_t n = ::recvmsg(sock, &msg, MSG_CMSG_CLOEXEC);
    if (n == 0) return false;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS && c->cmsg_len >= CMSG_LEN(sizeof(int))) {
        int got;
        std::memcpy(&got, CMSG_DATA(c), sizeof got);
        if (*fd >= 0) ::close(*fd);
        *fd = got;
      }
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Reads and throws away `size` bytes.
inline bool skip_bytes(int sock, size_t size) {
  char scratch[4096];
  while (size > 0) {
    size_t n = size < sizeof scratch ? size : sizeof scratch;
    if (!recv_exact(sock, scratch, n)) return false;
    size -= n;
  }
  return true;
}

}  // namespace device_wire
