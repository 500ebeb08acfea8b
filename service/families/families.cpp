/*
 * Chooses the family object for a card type and lists the items that make up two of the chains.
 * Making the object builds no chain; that happens when CardFamily::initialise calls build_chain.
 * The order of the add calls matters, because a get or set stops at the first item that answers.
 */
#include "families.h"

#include "channel_level.h"
#include "input_section.h"
#include "monitor_mix.h"
#include "one_word_items.h"
#include "pan.h"
#include "quen/card_types.h"
#include "quen/control_id.h"
#include "routing.h"
#include "settings_store.h"
#include "vireo_family.h"

namespace quenalto {

using namespace quen;

uint32_t BaseCardFamily::build_chain() {
  // The type must be set before the chain is built; CardFamily::initialise does so.
  const uint32_t type = card_type();
  const bool mira = type == CARD_QUEN_MIRA || type == CARD_MIRA_V2;
  const bool alto_plus = type == CARD_QUEN_ALTO_PLUS || type == CARD_QUEN_SOLA;
  return build([&] {
    main_block_ = add<MainBlock>();
    if (!mira) {
      add<Routing>();
      add<OptionBits>();
    }
    if (alto_plus) add<OutputLevelBits>();
    add<MonitorMix>();
    if (mira) add<MiraOptionWord>();
    add<DiagnosticsWord>();
    add<BufferSize>();
    add<SettingsStore>();
  });
}

uint32_t NovaPersistenceObject::build_chain() {
  return build([&] {
    // Assigned inside the builder because build resets main_block_ to null first, and initialise
    // fails if it stays null.
    main_block_ = add<MainBlock>();
    add<Routing>();
    for (uint32_t ch = 1; ch <= 10; ++ch) add<InputSection>(ch);
    add<InputSource>();
    for (uint32_t ch = 1; ch <= 10; ++ch) add<Pan>(ch);
    for (uint32_t ch = 1; ch <= 10; ++ch) add<ChannelLevel>(control_id(ch, BLOCK_FADER, 0));
    // Outputs are numbered 1 to 10 here and mapped by output_channel, while the inputs above use
    // their number directly as the channel.
    for (uint32_t n = 1; n <= 10; ++n) add<ChannelLevel>(control_id(output_channel(n), BLOCK_FADER, 0));
    add<ChannelLevel>(control_id(CHANNEL_MONITOR_BUS_1, BLOCK_FADER, 0));
    add<ChannelLevel>(SECOND_BUS_LEVEL_CLASS);
    add<StereoLink>();
    add<OutputLevelBits>();
    add<MonitorMix>();
    add<BufferSize>();
    // Refuses class-0 identifiers it does not know, so the three items after it are never asked
    // for those.
    add<SettingsStore>();
    add<HighRateFlag>();
    add<DiagnosticsWord>();
    add<NovaOptionWord>();
  });
}

std::unique_ptr<CardFamily> make_card_family(uint32_t type, MessageGenerator* generator, uint32_t card,
                                             ControlStore* store) {
  switch (type) {
    case CARD_QUEN_MIRA:
    case CARD_MIRA_V2: return std::make_unique<MiraPersistenceObject>(generator, card, store);
    case CARD_QUEN_ALTO_PLUS:
    case CARD_QUEN_SOLA: return std::make_unique<AltoPlusPersistenceObject>(generator, card, store);
    case CARD_VIREO_DUO:
    case CARD_VIREO_KAPPA: return std::make_unique<VireoPersistenceObject>(generator, card, store);
    case CARD_VIREO_NOVA: return std::make_unique<NovaPersistenceObject>(generator, card, store);
    // Any type not listed above also gets this family, so the result is never null.
    default: return std::make_unique<AltoPersistenceObject>(generator, card, store);
  }
}

}  // namespace quenalto
