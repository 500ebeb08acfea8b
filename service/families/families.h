// The card families and the chain each builds, in chain order (the first
// item that answers an identifier takes it).
//
//   Quen Alto (1, and any card not known), Quen Mira (2, 4), Quen Alto+ (3, 6):
//     main block; routing and option bits (not Mira); output level bits
//     (Alto+ only); monitor mix; Mira option word (Mira only); diagnostics
//     word; buffer size; settings store
//   Vireo Nova (8):
//     main block; routing; input sections 1-10; input source; pans 1-10;
//     levels of inputs 1-10, playback channels 1-10 and both buses; stereo
//     link; output level bits; monitor mix; buffer size; settings store;
//     high-rate flag; diagnostics word; Nova option word
//   Vireo Duo and Kappa (5, 7): see vireo_family.h
#pragma once

#include <cstdint>
#include <memory>

#include "card_family.h"

namespace quenalto {

// The chain of the first three families, by the card type at build time (a
// Quen Sola is still a Quen Alto+ then).
class BaseCardFamily : public CardFamily {
 public:
  using CardFamily::CardFamily;
  uint32_t build_chain() override;
};

class AltoPersistenceObject : public BaseCardFamily {
 public:
  using BaseCardFamily::BaseCardFamily;
};

class MiraPersistenceObject : public BaseCardFamily {
 public:
  using BaseCardFamily::BaseCardFamily;
};

class AltoPlusPersistenceObject : public BaseCardFamily {
 public:
  using BaseCardFamily::BaseCardFamily;
};

class NovaPersistenceObject : public CardFamily {
 public:
  using CardFamily::CardFamily;
  uint32_t build_chain() override;
};

// The family object of a card type: Mira for 2 and 4, Alto+ for 3 and 6,
// Vireo for 5 and 7, Nova for 8, Alto for any other.
std::unique_ptr<CardFamily> make_card_family(uint32_t type, MessageGenerator* generator, uint32_t card,
                                             ControlStore* store);

}  // namespace quenalto
