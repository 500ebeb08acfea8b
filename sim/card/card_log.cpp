#include "card_log.h"

#include <utility>

namespace sim {
namespace {

CardLog& sink() {
  static CardLog log;
  return log;
}

}  // namespace

void set_card_log(CardLog log) { sink() = std::move(log); }

void card_log(const std::string& line) {
  if (sink()) sink()(line);
}

}  // namespace sim
