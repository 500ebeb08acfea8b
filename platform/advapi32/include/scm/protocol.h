// The words between the service control manager (the `services` program),
// its clients (OpenSCManagerA and friends) and the service programs it starts
// (StartServiceCtrlDispatcherA): packets of text fields on a Unix
// SOCK_SEQPACKET socket, ROOT/run/scm.sock.
//
// A packet is a field count and then each field as a length and its bytes
// (32-bit little-endian numbers). A request's first field names it; a reply
// starts with "ok" or with "err" and a Win32 error code.
//
//   client -> manager                     reply
//   open NAME                             ok TYPE
//   create NAME DISPLAY TYPE START ERRCTL IMAGE GROUP DEPS ACCOUNT
//                                         ok
//   config NAME TYPE START ERRCTL IMAGE GROUP DEPS ACCOUNT DISPLAY
//                                         ok            (absent strings: "", numbers: SERVICE_NO_CHANGE)
//   start NAME ARGS...                    ok STATUS     (once RUNNING; err 1053 when it never comes)
//   control NAME CODE                     ok STATUS     (once the service's handler returned)
//   query NAME                            ok STATUS
//   wait NAME STATE TIMEOUT_MS            ok STATUS     (once in STATE; err 1053 STATUS otherwise)
//   delete NAME                           ok
//   boot-wait                             ok            (once the auto-start services are up)
//   shutdown                              ok            (services stopped; the manager then exits)
//   account PID START                     ok ACCOUNT    (the account the manager runs the process
//                                                        as: itself, a service it started or a
//                                                        process a service started, while its
//                                                        parent runs; "" for any other process)
//
//   create, config, start, delete and the controls stop, pause and continue
//   are answered err 5 (ERROR_ACCESS_DENIED) unless the client's process runs
//   as an administrator or the system account; the rest are everyone's.
//
//   service program -> manager
//   attach NAME PID                       ok ARGS...    (the start's arguments)
//   status STATUS                         (no reply)
//   control-done                          (no reply)
//   manager -> service program
//   control CODE
//
// STATUS is the seven SERVICE_STATUS numbers in their order.
#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <windows.h>
#include <winsvc.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace scm {

inline constexpr const char* kSocketName = "scm.sock";
// Set for each service program: the name of the service it was started for.
inline constexpr const char* kServiceNameVariable = "SIMPC_SERVICE_NAME";
inline constexpr size_t kMaxPacket = 65536;
inline constexpr size_t kMaxFields = 1024;

using Fields = std::vector<std::string>;

inline void put_u32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

inline uint32_t get_u32(const char* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

inline std::string encode(const Fields& fields) {
  std::string out;
  put_u32(out, static_cast<uint32_t>(fields.size()));
  for (const auto& f : fields) {
    put_u32(out, static_cast<uint32_t>(f.size()));
    out += f;
  }
  return out;
}

// The fields of a packet; nullopt for one that is not well formed.
inline std::optional<Fields> decode(const char* data, size_t size) {
  if (size < 4) return std::nullopt;
  uint32_t count = get_u32(data);
  if (count > kMaxFields) return std::nullopt;
  Fields fields;
  size_t at = 4;
  for (uint32_t i = 0; i < count; ++i) {
    if (size - at < 4) return std::nullopt;
    uint32_t len = get_u32(data + at);
    at += 4;
    if (len > size - at) return std::nullopt;
    fields.emplace_back(data + at, len);
    at += len;
  }
  if (at != size) return std::nullopt;
  return fields;
}

// `flags` MSG_DONTWAIT: a peer that does not read its replies makes the send fail instead of blocking.
inline bool send_packet(int fd, const Fields& fields, int flags = 0) {
  std::string data = encode(fields);
  if (data.size() > kMaxPacket) return false;
  ssize_t n;
  do {
    n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL | flags);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(data.size());
}

// One packet; nullopt at the end of the connection, on an error or for a
// packet that is too long or not well formed.
inline std::optional<Fields> recv_packet(int fd) {
  std::vector<char> buffer(kMaxPacket);
  ssize_t n;
  do {
    n = ::recv(fd, buffer.data(), buffer.size(), MSG_TRUNC);
  } while (n < 0 && errno == EINTR);
  if (n <= 0 || static_cast<size_t>(n) > buffer.size()) return std::nullopt;
  return decode(buffer.data(), static_cast<size_t>(n));
}

// Calls `use` with the address of the socket file at `path`, reached through
// a descriptor of its folder so that machine roots of any length work.
template <class Use>
bool with_address(const std::filesystem::path& path, Use use) {
  int dir = ::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string p = "/proc/self/fd/" + std::to_string(dir) + "/" + path.filename().string();
  bool result = false;
  if (p.size() < sizeof addr.sun_path) {
    std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
    result = use(addr);
  }
  ::close(dir);
  return result;
}

// A connection to the socket at `path`, or -1.
inline int connect_to(const std::filesystem::path& path, int type = SOCK_SEQPACKET) {
  int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  bool connected = with_address(path, [&](const sockaddr_un& addr) {
    return ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  });
  if (!connected) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A socket listening at `path` (any old file there is replaced), or -1. The
// socket is bound under a name of its own and takes `path` only once it
// listens, so whoever sees `path` can connect.
inline int listen_at(const std::filesystem::path& path) {
  int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const std::filesystem::path bound_at = path.string() + ".new";
  ::unlink(bound_at.c_str());
  bool bound = with_address(bound_at, [&](const sockaddr_un& addr) {
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  });
  if (!bound || ::listen(fd, 64) != 0 || ::rename(bound_at.c_str(), path.c_str()) != 0) {
    if (bound) ::unlink(bound_at.c_str());
    ::close(fd);
    return -1;
  }
  return fd;
}

// Makes a receive on `fd` give up after `ms` milliseconds.
inline void set_receive_timeout(int fd, int ms) {
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

inline std::optional<uint32_t> parse_u32(const std::string& s) {
  if (s.empty() || s.size() > 10) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<uint32_t>(v);
}

inline void append_status(Fields& f, const SERVICE_STATUS& s) {
  for (DWORD v : {s.dwServiceType, s.dwCurrentState, s.dwControlsAccepted, s.dwWin32ExitCode,
                  s.dwServiceSpecificExitCode, s.dwCheckPoint, s.dwWaitHint})
    f.push_back(std::to_string(v));
}

inline bool parse_status(const Fields& f, size_t first, SERVICE_STATUS* s) {
  if (f.size() < first + 7) return false;
  DWORD* out[] = {&s->dwServiceType, &s->dwCurrentState, &s->dwControlsAccepted, &s->dwWin32ExitCode,
                  &s->dwServiceSpecificExitCode, &s->dwCheckPoint, &s->dwWaitHint};
  for (size_t i = 0; i < 7; ++i) {
    auto v = parse_u32(f[first + i]);
    if (!v) return false;
    *out[i] = *v;
  }
  return true;
}

inline Fields ok() { return {"ok"}; }
inline Fields err(DWORD code) { return {"err", std::to_string(code)}; }

}  // namespace scm
