// A tracer of the card library's control reads, put in front of the library
// in a panel's process (LD_PRELOAD) by the tests: every kx_get_controls, and
// every kx_get_control made on its own (not by one of those), is passed on
// and appended as a line to the file that $KX_TRACE names:
//   "controls CARD COUNT ID ID ..." (identifiers in hexadecimal)
//   "control CARD ID"
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "quenthk.h"

namespace {

thread_local bool t_inside_controls = false;

void append(const std::string& line) {
  const char* file = std::getenv("KX_TRACE");
  if (file == nullptr) return;
  int fd = ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::string whole = line + "\n";
  ssize_t written = ::write(fd, whole.data(), whole.size());  // one write: lines of threads do not mix
  (void)written;
  ::close(fd);
}

std::string hex(int id) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%06X", static_cast<unsigned>(id));
  return text;
}

template <class F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int kx_get_controls(int client, int card, int count, kx_control_node_type* nodes) {
  static auto real = next<int (*)(int, int, int, kx_control_node_type*)>("kx_get_controls");
  std::string line = "controls " + std::to_string(card) + " " + std::to_string(count);
  for (int i = 0; i < count && nodes != nullptr; ++i) line += " " + hex(nodes[i].id);
  append(line);
  t_inside_controls = true;
  const int result = real ? real(client, card, count, nodes) : 0;
  t_inside_controls = false;
  return result;
}

int kx_get_control(int client, int card, int id, int* value) {
  static auto real = next<int (*)(int, int, int, int*)>("kx_get_control");
  if (!t_inside_controls) append("control " + std::to_string(card) + " " + hex(id));
  return real ? real(client, card, id, value) : 0;
}

}  // extern "C"
