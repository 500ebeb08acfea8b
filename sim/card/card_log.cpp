#include "card_log.h"

#include <utility>

namespace sim {
namespace {

// Never destroyed: a card that goes at the program's exit may still log.
CardLog& sink() {
  static CardLog* log = new CardLog;
  return *log;
}

}  // namespace

void set_card_log(CardLog log) { sink() = std::move(log); }

void card_log(const std::string& line) {
  if (sink()) sink()(line);
}

}  // namespace sim
