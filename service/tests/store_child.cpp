// Lists a card's control store, as another process of the machine sees it:
// one "IDENTIFIER=VALUE" line per stored value, in store order.
#include <cstdio>
#include <cstdlib>

#include "control_store.h"
#include "quen/result_codes.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CARD\n", argv[0]);
    return 2;
  }
  const auto card = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
  quenalto::ControlStore store;
  quen::ControlId id = 0;
  uint32_t value = 0;
  uint32_t result = store.first_value(card, id, value);
  for (; result == 0; result = store.next_value(card, id, value)) std::printf("%08X=%08X\n", id, value);
  store.close(card);
  return result == quen::CS_VALUE_ERROR || result == quen::CS_EMPTY_ERROR ? 0 : 1;
}
