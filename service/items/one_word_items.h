// The one-word DSP messages: the data travels in the low 16 bits of the
// header, so the message is the header alone.
//
//   class               message  identifiers
//   StereoLink          0x87     0xNN2201, NN = 1, 3, 5, 7, 9: bit NN - 1
//   InputSource         0x86     0x032101 bits 0 and 1, 0x042101 bit 0
//   BufferSize          0x8B     0x2A01 samples 32-2048, sent as samples / 32
//   OutputLevelBits     0x84     0x2E01 bits 0-3 together, 0xNN2E01 bit NN - 0x41
//   OptionBits          0x85     0xFF8501-0xFF8504 bits 0-3
//   HighRateFlag        0x88     0xFF8800 0 or 1
//   DiagnosticsWord     0x89     any identifier with low 16 bits 0x6201
//   NovaOptionWord      0x8A     0x6301 0-31, sent times 8
//   MiraOptionWord      0x96     0xFF9600
#pragma once

#include <cstdint>

#include "dsp_item.h"

namespace quenalto {

// The storage and first word shared by the one-word items: the header with
// its code and the initial data.
class OneWordItem : public DspItem {
 protected:
  OneWordItem(MessageGenerator* generator, quen::ControlId identifier_class, uint32_t code, uint32_t initial);

 private:
  uint32_t message_[1];
};

class StereoLink : public OneWordItem {
 public:
  explicit StereoLink(MessageGenerator* generator);
  uint32_t get(quen::ControlId id, uint32_t& value) override;
  uint32_t set(quen::ControlId id, uint32_t value) override;

 private:
  // The bit of an identifier of the block, or -1 when it names no input pair.
  static int bit_of(quen::ControlId id);
};

class InputSource : public OneWordItem {
 public:
  explicit InputSource(MessageGenerator* generator);
  uint32_t get(quen::ControlId id, uint32_t& value) override;
  uint32_t set(quen::ControlId id, uint32_t value) override;
};

class BufferSize : public OneWordItem {
 public:
  explicit BufferSize(MessageGenerator* generator);
  uint32_t get(quen::ControlId id, uint32_t& value) override;
  uint32_t set(quen::ControlId id, uint32_t value) override;
};

class OutputLevelBits : public OneWordItem {
 public:
  explicit OutputLevelBits(MessageGenerator* generator);
  uint32_t get(quen::ControlId id, uint32_t& value) override;
  uint32_t set(quen::ControlId id, uint32_t value) override;

 private:
  // 0x2E01 itself, or an output channel whose bit falls in the 16 data
  // bits (0x41-0x50); 14 for any other channel.
  static uint32_t check(quen::ControlId id);
};

class OptionBits : public OneWordItem {
 public:
  explicit OptionBits(MessageGenerator* generator);
  uint32_t get(quen::ControlId id, uint32_t& value) override;
  uint32_t set(quen::ControlId id, uint32_t value) override;
};

// The classes whose identifier's value is the message data as it is, up to
// a largest value.
class PlainWordItem : public OneWordItem {
 public:
  uint32_t get(quen::ControlId id, uint32_t& value) override;
  uint32_t set(quen::ControlId id, uint32_t value) override;

 protected:
  PlainWordItem(MessageGenerator* generator, quen::ControlId identifier_class, uint32_t code, uint32_t initial,
                uint32_t largest);
  // Whether the item answers the identifier at all (13 when not).
  virtual bool answers(quen::ControlId id) const { return answers_class(id); }
  // The one identifier that carries the value; others it answers get 12.
  virtual bool is_value(quen::ControlId id) const { return id == identifier_class_; }

 private:
  uint32_t largest_;
};

class HighRateFlag : public PlainWordItem {
 public:
  explicit HighRateFlag(MessageGenerator* generator);
};

class MiraOptionWord : public PlainWordItem {
 public:
  explicit MiraOptionWord(MessageGenerator* generator);
};

class DiagnosticsWord : public PlainWordItem {
 public:
  explicit DiagnosticsWord(MessageGenerator* generator);

 protected:
  bool answers(quen::ControlId id) const override;
  bool is_value(quen::ControlId id) const override;
};

class NovaOptionWord : public OneWordItem {
 public:
  explicit NovaOptionWord(MessageGenerator* generator);
  uint32_t get(quen::ControlId id, uint32_t& value) override;
  uint32_t set(quen::ControlId id, uint32_t value) override;
};

}  // namespace quenalto
