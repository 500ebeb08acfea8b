// A client program the tests run in other processes of their machine.
//   hold ID           connects, prints "open <client>", then reads control ID
//                     (the test's service keeps that request) and prints
//                     "get <result> <value>"
//   hammer ID COUNT   connects, then COUNT times sets control ID of card 0
//                     to a value of its own and reads it back; exits 1 on
//                     the first answer that is not its own, 2 when a request
//                     fails, 0 when all were right
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "quenthk.h"

namespace {

int hold(int id) {
  int client = kx_open(nullptr, 0);
  std::printf("open %d\n", client);
  std::fflush(stdout);
  int value = -1;
  int result = kx_get_control(client, 0, id, &value);
  std::printf("get %d %d\n", result, value);
  return 0;
}

int hammer(int id, int count) {
  int client = kx_open(nullptr, 0);
  if (client <= 0) return 2;
  for (int i = 0; i < count; ++i) {
    const int mine = getpid() * 1000 + i;
    if (kx_set_control(client, 0, id, mine) != 1) return 2;
    int value = -1;
    if (kx_get_control(client, 0, id, &value) != 1) return 2;
    if (value != mine) {
      std::printf("control %#x: %d, not %d\n", id, value, mine);
      return 1;
    }
  }
  kx_close(client);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "hold" && argc == 3) return hold(static_cast<int>(std::strtol(argv[2], nullptr, 0)));
  if (mode == "hammer" && argc == 4)
    return hammer(static_cast<int>(std::strtol(argv[2], nullptr, 0)), std::atoi(argv[3]));
  std::fprintf(stderr, "usage: client_kx_child hold ID | hammer ID COUNT\n");
  return 64;
}
