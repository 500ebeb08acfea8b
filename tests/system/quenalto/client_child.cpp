// A client process of the persistence service for the end-to-end tests.
//
//   quenalto_client_child stop                   sends the stop request
//   quenalto_client_child hold CARD              registers, takes input pair 0 and
//                                                output pair 0 of CARD, prints its id, waits
//   quenalto_client_child hammer CARD N SEED     N rounds of open, sets, gets, pairs, close
//   quenalto_client_child flood CARD N MASK      N ring requests through the kernel driver
//                                                (taking and giving back the output pairs of MASK)
//   quenalto_client_child garbage N SEED         N requests of random codes and words, and
//                                                random notify words now and then
//   quenalto_client_child die-in-request         posts a request and ends before its reply
//
// Exit code 0 when every answer was as expected, 1 when one was not, 2
// when the service or the driver could not be reached.
#include <unistd.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "quen/client_protocol.h"
#include "quen/control_id.h"
#include "quen/driver_ioctl.h"
#include "quen/result_codes.h"
#include "service_client.h"
#include "unique_handle.h"

namespace {

using namespace quen;
using quenalto_test::ServiceClient;

int fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  return 1;
}

int hold(uint32_t card) {
  ServiceClient client;
  if (!client.connect()) return 2;
  const uint32_t id = client.open(nullptr);
  if (id == 0) return fail("not registered");
  if (client.word0(code_kx_allocate_channels, {id, card, 0, 0x01, 0x01}) != 0) return fail("pairs not taken");
  std::printf("%u\n", id);
  std::fflush(stdout);
  Sleep(INFINITE);
  return 0;
}

// Every request must be answered, and with the result its words call for.
int hammer(uint32_t card, int rounds, uint32_t seed) {
  ServiceClient client;
  if (!client.connect()) return 2;
  std::mt19937 random(seed);
  for (int round = 0; round < rounds; ++round) {
    const uint32_t id = client.open(nullptr);
    if (id == 0) return fail("open refused");
    const uint32_t fader = control_id(1 + random() % 4, BLOCK_FADER, 1);
    const uint32_t value = random() % 68;
    bool ok = false;
    ServiceClient::Reply r = client.call(code_kx_set_control, {id, card, fader, value}, &ok);
    if (!ok || r[0] != 1) return fail("set refused in round " + std::to_string(round));
    r = client.call(code_kx_get_control, {id, card, fader}, &ok);
    if (!ok || r[0] != 1 || r[1] > 67) return fail("get failed in round " + std::to_string(round));
    r = client.call(code_kx_set_control, {id, card, fader, 999}, &ok);
    if (!ok || r[0] != 0) return fail("an out-of-range set was taken");
    r = client.call(code_kx_get_num_quen_cards, {id}, &ok);
    if (!ok || r[0] == 0 || r[0] > 4) return fail("card count");
    // A pair of its own: some other client may hold it.
    const uint32_t pair = 1u << (random() % 3);
    r = client.call(code_kx_allocate_channels, {id, card, 0, 0, pair}, &ok);
    if (!ok || (r[0] != 0 && r[0] != HM_ALREADY_ALLOCATED_ERROR)) return fail("allocation result " + std::to_string(r[0]));
    if (r[0] == 0) {
      r = client.call(code_kx_start_channels, {id, card, 0, pair, 1, 0}, &ok);
      if (!ok || r[0] != 0) return fail("start refused");
    }
    // Now and then a connection is left open, for the process's end to close.
    if (round % 50 != 49 && client.close(id) != 1) return fail("close refused");
  }
  return 0;
}

int flood(uint32_t card, int requests, uint32_t pairs) {
  const k32::UniqueHandle device(CreateFileA(DRIVER_DEVICE_PATH, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                             nullptr, OPEN_EXISTING, 0, nullptr));
  if (!device) return 2;
  int refused = 0;
  for (int i = 0; i < requests; ++i) {
    const uint32_t code = i % 3 == 0 ? IOCTL_RING_REQUEST_1 : i % 3 == 1 ? IOCTL_RING_REQUEST_2 : IOCTL_RING_REQUEST_7;
    const uint32_t in[3] = {card, code == IOCTL_RING_REQUEST_7 ? control_id(0x41, BLOCK_FADER, 1) : pairs,
                            code == IOCTL_RING_REQUEST_7 ? static_cast<uint32_t>(i % 68) : 0u};
    uint32_t out = ~0u;
    DWORD got = 0;
    if (!DeviceIoControl(device.get(), code, const_cast<uint32_t*>(in), sizeof in, &out, sizeof out, &got, nullptr))
      return 2;
    if (out != 0) {
      std::fprintf(stderr, "request %d (code 0x%X) refused with %u\n", i, code, out);
      ++refused;
    }
  }
  return refused == 0 ? 0 : fail(std::to_string(refused) + " ring requests refused");
}

// The protocol's objects, opened as any process could, to misuse them.
struct RawBlocks {
  bool open() {
    HANDLE d = OpenFileMappingA(FILE_MAP_WRITE, FALSE, SERVICE_DATA_BLOCK_NAME);
    HANDLE n = OpenFileMappingA(FILE_MAP_WRITE, FALSE, SERVICE_NOTIFY_BLOCK_NAME);
    request = OpenEventA(EVENT_MODIFY_STATE, FALSE, SERVICE_REQUEST_EVENT_NAME);
    mutex = CreateMutexA(nullptr, FALSE, SERVICE_REQUEST_MUTEX_NAME);
    if (d) data = static_cast<uint32_t*>(MapViewOfFile(d, FILE_MAP_WRITE, 0, 0, 0));
    if (n) notify = static_cast<uint32_t*>(MapViewOfFile(n, FILE_MAP_WRITE, 0, 0, 0));
    return data && notify && request && mutex;
  }
  uint32_t* data = nullptr;
  uint32_t* notify = nullptr;
  HANDLE request = nullptr;
  HANDLE mutex = nullptr;
};

int garbage(int rounds, uint32_t seed) {
  RawBlocks raw;
  if (!raw.open()) return 2;
  std::mt19937 random(seed);
  const uint32_t number = static_cast<uint32_t>(GetCurrentProcessId()) * 64 + 63;
  char name[REPLY_EVENT_NAME_BYTES];
  reply_event_name(number, name);
  HANDLE reply = CreateEventA(nullptr, TRUE, FALSE, name);
  for (int round = 0; round < rounds; ++round) {
    const DWORD got = WaitForSingleObject(raw.mutex, 20000);
    if (got != WAIT_OBJECT_0 && got != WAIT_ABANDONED) return fail("the request mutex never came");
    for (uint32_t i = 0; i < SERVICE_DATA_WORDS; ++i)
      raw.data[i] = random() % 4 == 0 ? random() % 128 : static_cast<uint32_t>(random());
    std::atomic_ref<uint32_t> pending(raw.notify[0]);
    if (random() % 8 == 0) {
      // Notify words no client writes: a stray state, or a reply event nobody made.
      raw.notify[1] = static_cast<uint32_t>(random());
      raw.notify[2] = static_cast<uint32_t>(random());
      uint32_t stray = random() % 2 == 0 ? static_cast<uint32_t>(random()) : REQUEST_POSTED;
      if (stray == REQUEST_TAKEN) stray = 7;  // the service's own state is not faked here
      pending.store(stray);
      SetEvent(raw.request);
      Sleep(1);
      if (pending.load() != REQUEST_TAKEN) pending.store(REQUEST_IDLE);
    } else {
      ResetEvent(reply);
      raw.notify[1] = random() % 60;
      raw.notify[2] = number;
      pending.store(REQUEST_POSTED, std::memory_order_release);
      SetEvent(raw.request);
      WaitForSingleObject(reply, 2000);
    }
    for (int i = 0; i < 400 && pending.load() == REQUEST_TAKEN; ++i) Sleep(5);
    uint32_t posted = REQUEST_POSTED;
    pending.compare_exchange_strong(posted, REQUEST_IDLE);
    ReleaseMutex(raw.mutex);
  }
  return 0;
}

// Holds the request mutex, posts a request and ends at once, as a client
// that crashes inside a request would.
int die_in_request() {
  RawBlocks raw;
  if (!raw.open()) return 2;
  const uint32_t number = static_cast<uint32_t>(GetCurrentProcessId()) * 64 + 62;
  char name[REPLY_EVENT_NAME_BYTES];
  reply_event_name(number, name);
  CreateEventA(nullptr, TRUE, FALSE, name);
  WaitForSingleObject(raw.mutex, 20000);
  raw.data[0] = 0;
  raw.data[1] = 0;
  raw.data[2] = control_id(1, BLOCK_FADER, 1);
  raw.notify[1] = code_kx_get_control;
  raw.notify[2] = number;
  std::atomic_ref<uint32_t>(raw.notify[0]).store(REQUEST_POSTED, std::memory_order_release);
  SetEvent(raw.request);
  _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  auto number = [&](int i) { return argc > i ? static_cast<uint32_t>(std::strtoul(argv[i], nullptr, 0)) : 0u; };
  if (mode == "stop") {
    ServiceClient client;
    if (!client.connect()) return 2;
    client.call(code_kx_set_control, {0, 0, STOP_SERVICE, 0});
    return 0;
  }
  if (mode == "hold" && argc == 3) return hold(number(2));
  if (mode == "hammer" && argc == 5) return hammer(number(2), static_cast<int>(number(3)), number(4));
  if (mode == "flood" && argc == 5) return flood(number(2), static_cast<int>(number(3)), number(4));
  if (mode == "garbage" && argc == 4) return garbage(static_cast<int>(number(2)), number(3));
  if (mode == "die-in-request") return die_in_request();
  std::fprintf(stderr, "usage: %s stop | hold CARD | hammer CARD N SEED | flood CARD N MASK | garbage N SEED | die-in-request\n",
               argv[0]);
  return 64;
}
