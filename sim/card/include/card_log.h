// Where the cards' log lines go (a file a card's input cannot read, the
// MIDI it sends, ...). A program that holds cards sets the sink once, before
// its first card; without one the lines go nowhere.
#pragma once

#include <functional>
#include <string>

namespace sim {

using CardLog = std::function<void(const std::string& line)>;

void set_card_log(CardLog sink);

// One line to the sink.
void card_log(const std::string& line);

}  // namespace sim
