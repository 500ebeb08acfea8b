// Bytes from a process of the machine on the kernel host's socket: any run of
// messages (open, attach, I/O control with the test driver's control codes,
// close, Plug and Play control text, a shared-memory channel) to a kernel
// host with the test driver over one fake card.
//
// An input is the byte stream one connection sends, taken as it stands. A
// message whose header says Channel goes with a channel block, filled from
// the bytes that follow it in the input, so the block's state word, lengths
// and data are fuzzed too. The input is sent whole, the connection's sending
// side shut, and every message the host writes back read until it hangs up.
//
// The host must answer with well-formed answers only (a known answer type of
// its exact size), hang up, and stay up; after each input a well-formed
// client must still open the device, have four bytes echoed, find no request
// left pending and no file left open by the input's connection, and close.
#include <linux/futex.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <device_channel.h>
#include <device_wire.h>

#include "device.h"
#include "kernel_machine.h"
#include "test_device.h"

namespace {

namespace wire = device_wire;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "device_wire_fuzz: %s\n", what.c_str());
  std::abort();
}

uint32_t word_at(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The size of an answer's fixed part, 0 for a type the host never sends.
size_t answer_size(uint32_t type) {
  switch (static_cast<wire::Type>(type)) {
    case wire::Type::OpenDone: return sizeof(wire::OpenDone);
    case wire::Type::AttachDone: return sizeof(wire::AttachDone);
    case wire::Type::IoctlDone: return sizeof(wire::IoctlDone);
    case wire::Type::CloseDone: return sizeof(wire::CloseDone);
    case wire::Type::ControlDone: return sizeof(wire::ControlDone);
    case wire::Type::ChannelDone: return sizeof(wire::ChannelDone);
    case wire::Type::MapView: return sizeof(wire::MapView);
    case wire::Type::UnmapView: return sizeof(wire::UnmapView);
    case wire::Type::ResolveHandle: return sizeof(wire::ResolveHandle);
    default: return 0;
  }
}

// The bytes that follow an answer's fixed part, as it says.
uint32_t answer_extra(uint32_t type, const std::vector<uint8_t>& body) {
  if (type == static_cast<uint32_t>(wire::Type::IoctlDone)) return word_at(body.data() + 4);
  if (type == static_cast<uint32_t>(wire::Type::ControlDone)) return word_at(body.data() + 4);
  return 0;
}

class Host {
 public:
  Host() : machine_("[fakecards]\ncount = 1\n") {
    machine_.install_driver(testdev::kService, testdev::kHardwareId);
    std::string why;
    if (!machine_.start_host("ntos_test_host", &why)) fail("the kernel host did not start: " + why);
    const std::string path = (machine_.root() / "run" / wire::kSocketName).string();
    addr_.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr_.sun_path) fail("socket path too long");
    std::memcpy(addr_.sun_path, path.c_str(), path.size() + 1);
  }
  ~Host() {
    if (machine_.stop_host() != 0) fail("the kernel host did not stop cleanly:\n" + machine_.kernel_log());
  }

  void run(const uint8_t* data, size_t size) {
    const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0 || ::connect(sock, reinterpret_cast<const sockaddr*>(&addr_), sizeof addr_) != 0)
      fail("cannot connect to the kernel host");
    std::vector<wire::ChannelBlock*> blocks;
    send_input(sock, data, size, &blocks);
    ::shutdown(sock, SHUT_WR);
    read_answers(sock, blocks);
    ::close(sock);
    for (wire::ChannelBlock* b : blocks) ::munmap(b, wire::kChannelBytes);
    check_alive();
    check_client();
  }

 private:
  // Sends the input a message at a time, so a Channel message carries its block.
  void send_input(int sock, const uint8_t* data, size_t size, std::vector<wire::ChannelBlock*>* blocks) {
    size_t at = 0;
    while (at < size) {
      size_t length = size - at;
      int fd = -1;
      if (length >= sizeof(wire::Header)) {
        const uint32_t type = word_at(data + at), body = word_at(data + at + 4);
        length = sizeof(wire::Header) + std::min<size_t>(body, length - sizeof(wire::Header));
        if (type == static_cast<uint32_t>(wire::Type::Channel)) fd = channel_block(data + at + length, size - at - length, blocks);
      }
      iovec iov{const_cast<uint8_t*>(data + at), length};
      const bool sent = wire::send_all(sock, &iov, 1, fd);
      if (fd >= 0) ::close(fd);
      if (!sent) return;  // the host hung up already
      at += length;
    }
  }

  // A channel block holding `rest` (as much of it as fits), mapped here too.
  static int channel_block(const uint8_t* rest, size_t size, std::vector<wire::ChannelBlock*>* blocks) {
    const int fd = ::memfd_create("fuzz-channel", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, wire::kChannelBytes) != 0) fail("cannot make a channel block");
    void* block = ::mmap(nullptr, wire::kChannelBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (block == MAP_FAILED) fail("cannot map a channel block");
    std::memcpy(block, rest, std::min<size_t>(size, wire::kChannelBytes));
    blocks->push_back(static_cast<wire::ChannelBlock*>(block));
    return fd;
  }

  // Reads until the host hangs up. A host thread asleep on a channel block
  // looks at the socket only now and then, so while nothing comes the
  // blocks are woken for it.
  static void read_answers(int sock, const std::vector<wire::ChannelBlock*>& blocks) {
    for (;;) {
      pollfd p{sock, POLLIN, 0};
      if (::poll(&p, 1, blocks.empty() ? -1 : 2) == 0) {
        for (wire::ChannelBlock* b : blocks) syscall(SYS_futex, &b->state, FUTEX_WAKE, 1, nullptr, nullptr, 0);
        continue;
      }
      wire::Header h{};
      int fd = -1;
      if (!wire::recv_header(sock, &h, &fd)) return;
      if (fd >= 0) ::close(fd);
      const size_t fixed = answer_size(h.type);
      if (fixed == 0) fail("the host sent a message of type " + std::to_string(h.type));
      std::vector<uint8_t> body(fixed);
      if (!wire::recv_exact(sock, body.data(), fixed)) fail("the host cut an answer short");
      const uint32_t extra = answer_extra(h.type, body);
      if (h.size != fixed + extra || extra > wire::kMaxTransfer)
        fail("answer " + std::to_string(h.type) + " of " + std::to_string(h.size) + " bytes");
      if (!wire::skip_bytes(sock, extra)) fail("the host cut an answer's data short");
    }
  }

  void check_alive() {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(machine_.host_pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid != 0)
      fail("the kernel host ended:\n" + machine_.kernel_log());
  }

  // A well-formed client after the input: open, echo, the driver's counts, close.
  void check_client() {
    HANDLE h = k32::open_device("TestDev0", GENERIC_READ | GENERIC_WRITE, 0);
    if (h == INVALID_HANDLE_VALUE) fail("a well-formed client cannot open the device: " + std::to_string(GetLastError()));
    const uint32_t sent = 0x5EED1234;
    uint32_t echoed = 0;
    DWORD got = 0;
    if (!DeviceIoControl(h, testdev::IOCTL_ECHO, const_cast<uint32_t*>(&sent), 4, &echoed, 4, &got, nullptr) ||
        got != 4 || echoed != sent)
      fail("a well-formed client's echo failed");
    testdev::Counts c{};
    if (!DeviceIoControl(h, testdev::IOCTL_COUNTS, nullptr, 0, &c, sizeof c, &got, nullptr) || got != sizeof c)
      fail("a well-formed client cannot read the driver's counts");
    if (c.pending != 0) fail(std::to_string(c.pending) + " requests left pending");
    if (c.creates != c.closes + 1) fail(std::to_string(c.creates - c.closes - 1) + " files left open");
    if (!CloseHandle(h)) fail("a well-formed client cannot close the device");
  }

  kerneltest::Machine machine_;
  sockaddr_un addr_{};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // IOCTL_COUNTS may wait up to a minute in the test driver: its code is
  // not fuzzed.
  for (size_t i = 0; i + 4 <= size; ++i)
    if (word_at(data + i) == testdev::IOCTL_COUNTS) return 0;
  static Host host;
  host.run(data, size);
  return 0;
}
