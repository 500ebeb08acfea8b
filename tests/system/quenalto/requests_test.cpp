// Client requests to the booted service: a set reaches the DSP, the store
// and the other clients' windows; pairs, rates and their refusals; the
// request results of the protocol's edge cases; who may stop the service;
// a registration ends with its process.
#include <gtest/gtest.h>

#include "quen/card_types.h"
#include "quen/client_protocol.h"
#include "quen/control_id.h"
#include "quen/mailbox.h"
#include "quen/result_codes.h"
#include "quenalto_pc.h"
#include "service_child.h"
#include "service_client.h"
#include "test_window.h"

namespace quenalto_test {
namespace {

using namespace quen;

// Requests name a card by its number from 0, while the DSP logs are named by slot. In both pairs
// used here the slot is one higher: card 0 is slot 1 and card 3 is slot 4.
constexpr uint32_t kNova = 0, kAltoPlus = 1, kKappa = 3;  // the default machine's cards
constexpr unsigned kNovaSlot = 1, kKappaSlot = 4;

// googletest builds a new fixture for each test, so each one boots a machine of its own and no
// pair, control value or client id carries over from one test to the next.
class Booted : public ::testing::Test {
 protected:
  void SetUp() override {
    // The constructor of `pc_` has already booted the machine and can report a failure only
    // through `error()`. It has to be checked before the clients connect, because the service's
    // objects exist only on a booted machine.
    ASSERT_EQ(pc_.error(), "");
    ASSERT_TRUE(a_.connect() && b_.connect());
  }
  // The last message of this header the card's DSP took, once it took one
  // whose words satisfy `fits`.
  template <typename Fits>
  bool dsp_took(unsigned slot, Fits fits) {
    // The DSP's log is written by another process, so it is read again on each try. A match
    // anywhere since the last firmware line counts, even when other messages followed it.
    return eventually([&] {
      for (const auto& m : pc_.messages_since_start(slot))
        if (fits(m)) return true;
      return false;
    });
  }
  // Reads one control's value from the machine's registry. The failure texts "no key" and "no
  // value" then show up in the failed expectation, which tells the two cases apart.
  std::string stored(uint32_t card, uint32_t id) {
    HKEY key = nullptr;
    const std::string path = "Software\\Quenalto\\card " + std::to_string(card) + "\\controls";
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "no key";
    char name[9], data[16] = {};
    // The value's name is the control id as eight hex digits, so 0x010401 is looked up as
    // "00010401"; the ninth byte holds the terminator.
    std::snprintf(name, sizeof name, "%08X", id);
    DWORD size = sizeof data - 1;
    LONG e = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    // The string takes its length from the size the registry returned, so a comparison with eight
    // characters passes only when the stored data is exactly those eight bytes.
    return e == ERROR_SUCCESS ? std::string(data, size) : "no value";
  }

  // Members are destroyed in reverse order: both clients let go of their mappings and handles
  // before `pc_` shuts the machine down and removes its folder.
  QuenaltoPc pc_;
  ServiceClient a_, b_;
};

TEST_F(Booted, SetReachesTheDspTheStoreAndTheOtherClientsWindows) {
  TestWindow wa, wb;
  const uint32_t a = a_.open(wa.handle()), b = b_.open(wb.handle());
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  const uint32_t fader = 0x010401;
  EXPECT_EQ(a_.set(a, kNova, fader, 67), 1u);
  // 67 is 0x43, stored as eight hex digits. There is no polling here, so the value must be in the
  // store by the time the reply to the set has come.
  EXPECT_EQ(stored(kNova, fader), "00000043");
  EXPECT_EQ(wb.take(), (std::vector<Posted>{{0x4000, kNova, fader}}));
  EXPECT_TRUE(wa.take().empty()) << "the setter hears nothing of its own change";
  EXPECT_TRUE(dsp_took(kNovaSlot, [](const std::vector<uint32_t>& m) {
    return m == std::vector<uint32_t>{0xCD0003, 0x000000, 0x7FB260};
  })) << "input 1 at +6 dB";

  // A card-wide control set by a client of card 1 while the other shows card 0.
  ASSERT_EQ(a_.set(a, kAltoPlus, SELECT_CLIENT_CARD, kAltoPlus), 1u);
  EXPECT_EQ(a_.set(a, kAltoPlus, MTC_SAMPLE_RATE, 4410000), 1u);
  EXPECT_EQ(wb.take(), (std::vector<Posted>{{0x4000, 0, MTC_SAMPLE_RATE},
                                             {0x4000, 1, MTC_SAMPLE_RATE},
                                             {0x4000, 2, MTC_SAMPLE_RATE},
                                             {0x4000, 3, MTC_SAMPLE_RATE}}));
  EXPECT_EQ(b_.get(b, kNova, MTC_SAMPLE_RATE), 0u) << "announced on every card, kept on card 1 only";
  // Unlike the sample rate above, this control set through card 0 must read back the same from all
  // four cards.
  EXPECT_EQ(b_.set(b, kNova, SET_DSP_BUFFER_SIZE, 1024), 1u);
  for (uint32_t card = 0; card < 4; ++card) EXPECT_EQ(a_.get(a, card, SET_DSP_BUFFER_SIZE), 1024u) << card;
  // This window was last read after the fader check, so exactly four posts also means that the
  // client's own two sets in between posted nothing to it.
  EXPECT_EQ(wa.take().size(), 4u) << "one post per card for the client of card 1";
  EXPECT_TRUE(wb.take().empty());
}

TEST_F(Booted, PairsAndSampleRatesWithTheirRefusals) {
  const uint32_t a = a_.open(nullptr), b = b_.open(nullptr);
  // The steps run in order and build on each other. The refused request for inputs 0 and 1 (mask
  // 0x03) must leave input 1 free, or the next step, which adds it with mask 0x02, would fail. The
  // same 96 kHz request is refused while pairs are held and granted once they are given back.
  struct Step {
    const char* what;
    ServiceClient* client;
    uint32_t id;
    uint32_t code;
    std::initializer_list<uint32_t> words;  // after the client id
    // What counts as success depends on the code: pair requests answer 0 or an HM_ error, while
    // rate and control requests answer 1 when done and 0 when refused.
    uint32_t result;
  } steps[] = {
      {"a takes input 0", &a_, a, code_kx_allocate_channels, {kKappa, 0, 0x01, 0}, 0},
      {"b wants inputs 0 and 1", &b_, b, code_kx_allocate_channels, {kKappa, 0, 0x03, 0}, HM_ALREADY_ALLOCATED_ERROR},
      {"a adds input 1", &a_, a, code_kx_allocate_channels, {kKappa, 0, 0x02, 0}, 0},
      {"an output the Kappa lacks", &b_, b, code_kx_allocate_channels, {kKappa, 0, 0, 0x08}, HM_BAD_DEVICE_ID_ERROR},
      {"b holds nothing", &b_, b, code_kx_release_channels, {kKappa, 0x01, 0}, HM_NOT_ALLOCATED_ERROR},
      {"no rate switch with pairs held", &b_, b, code_kx_set_sample_rate, {kKappa, 960000, 0, 0}, 0},
      {"a gives its pairs back", &a_, a, code_kx_release_channels, {kKappa, 0x03, 0}, 0},
      {"96 kHz on the Kappa", &b_, b, code_kx_set_sample_rate, {kKappa, 960000, 0, 0}, 1},
      {"a compressor bypass at high rate", &a_, a, code_kx_set_control, {kKappa, 0x010205, 0}, 0},
      {"96 kHz again: already there", &b_, b, code_kx_set_sample_rate, {kKappa, 960000, 955000, 965000}, 1},
      {"96 kHz on the Quen Alto+", &b_, b, code_kx_set_sample_rate, {kAltoPlus, 960000, 0, 0}, 0},
      {"48 kHz on the Kappa", &b_, b, code_kx_set_sample_rate, {kKappa, 480000, 0, 0}, 1},
      {"the bypass may change again", &a_, a, code_kx_set_control, {kKappa, 0x010205, 0}, 1},
      {"the S/PDIF clock", &a_, a, code_kx_set_control, {kKappa, SET_CARD_SYNC_MODE, CLOCK_SPDIF}, 1},
      {"no switch on an external clock", &b_, b, code_kx_set_sample_rate, {kKappa, 320000, 0, 0}, 0},
  };
  for (const Step& s : steps) {
    std::vector<uint32_t> words{s.id};
    words.insert(words.end(), s.words.begin(), s.words.end());
    ServiceClient::Reply r{};
    bool ok = false;
    // `call` takes an initializer list, which cannot be built from a vector, so each length needs
    // its own branch. With the client id in front, a release has 4 words and an allocation 5. A
    // step of another length would leave `ok` false and stop the test below.
    switch (words.size()) {
      case 4: r = s.client->call(s.code, {words[0], words[1], words[2], words[3]}, &ok); break;
      case 5: r = s.client->call(s.code, {words[0], words[1], words[2], words[3], words[4]}, &ok); break;
    }
    // An unanswered call returns all zeros, which would pass for a granted allocation, so the
    // reply itself is checked first.
    ASSERT_TRUE(ok) << s.what;
    EXPECT_EQ(r[0], s.result) << s.what;
  }
  // The high-rate mode came and went in the Kappa's DSP.
  EXPECT_TRUE(eventually([&] {
    // Starts afresh on each poll because the whole log is read again. The message that ends the
    // mode counts only after one that began it.
    bool entered = false;
    for (const auto& m : pc_.messages_since_start(kKappaSlot)) {
      if (m == std::vector<uint32_t>{MSG_HIGH_RATE << 16 | 1}) entered = true;
      if (entered && m == std::vector<uint32_t>{MSG_HIGH_RATE << 16 | 0}) return true;
    }
    return false;
  }));
}

TEST_F(Booted, RequestResultsOfTheEdgeCases) {
  TestWindow first;
  const uint32_t a = a_.open(first.handle(), 0x4000);
  ASSERT_NE(a, 0u);
  // Requests and replies share the data block, and word 0 of these requests is the client id. A
  // code the service does not serve leaves that word alone, so the expected result there is `a`
  // itself. Pairs count from 0, so pair 5 is the first one past a five-pair card.
  struct Case {
    const char* what;
    uint32_t code;
    std::initializer_list<uint32_t> words;
    uint32_t result;
  } cases[] = {
      {"the same window again keeps its id", code_kx_open,
       {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(first.handle())), 0x7406}, a},
      {"MIB word 64", code_kx_get_mib_value, {a, kNova, 64}, 0},
      {"MIB copy of 200 words", code_kx_get_mib_copy, {a, kNova, 200}, 64},
      {"pair 5 of a five-pair card", code_kx_get_input_device_name, {a, kNova, 5}, HM_BAD_DEVICE_ID_ERROR},
      {"card 4", code_kx_get_number_input_devices, {a, 4}, 0},
      {"card 7 for a pair name", code_kx_get_output_device_name, {a, 7, 0}, PMS_BAD_CARD_INDEX_ERROR},
      {"an unserved code", code_smpte_rate, {a, 0}, a},
      {"a code past the served ones", code_kx_stop_midi_input, {a, 0}, a},
      {"MIDI port 1", code_kx_get_midi_input_device_name, {a, kNova, 1}, HM_BAD_DEVICE_ID_ERROR},
      {"no MIDI port on the Quen Mira", code_kx_get_number_midi_output_devices, {a, 2}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(a_.word0(c.code, c.words), c.result) << c.what;

  // Pair 1 is the second pair, hence channels 3 and 4 in the name.
  const ServiceClient::Reply name = a_.call(code_kx_get_input_device_name, {a, kNova, 1});
  EXPECT_EQ(name[0], 0u);
  EXPECT_EQ(a_.name_of(name), "1:3,4 Vireo Nova");

  // Ninety-nine windows in all; the hundredth is refused.
  std::vector<std::unique_ptr<TestWindow>> windows;
  // The limit spans clients: one window belongs to `a_` and 98 to `b_`. The windows stay alive in
  // the vector so that each handle is distinct, since opening a known window again only returns
  // its old id.
  for (int i = 0; i < 98; ++i) {
    windows.push_back(std::make_unique<TestWindow>());
    ASSERT_NE(b_.open(windows.back()->handle()), 0u) << i;
  }
  TestWindow hundredth;
  EXPECT_EQ(b_.open(hundredth.handle()), 0u);
  EXPECT_EQ(a_.close(a), 1u);
  EXPECT_EQ(b_.open(hundredth.handle()), a) << "the id given back is the smallest free one";
}

// A user's process opens the service's objects for what the clients do
// with them, and for no more.
TEST_F(Booted, AUsersProcessOpensTheClientObjectsForWhatClientsNeedOnly) {
  struct Case {
    // The three Open functions share this signature, so one table can drive them all.
    HANDLE (*open)(DWORD, BOOL, LPCSTR);
    const char* name;
    DWORD access;
    bool opens;
  };
  const Case cases[] = {
      {OpenFileMappingA, SERVICE_DATA_BLOCK_NAME, FILE_MAP_READ | FILE_MAP_WRITE, true},
      {OpenFileMappingA, SERVICE_NOTIFY_BLOCK_NAME, FILE_MAP_WRITE, true},
      {OpenFileMappingA, SERVICE_DATA_BLOCK_NAME, FILE_MAP_ALL_ACCESS, false},
      {OpenEventA, SERVICE_REQUEST_EVENT_NAME, SYNCHRONIZE | EVENT_MODIFY_STATE, true},
      {OpenEventA, SERVICE_REQUEST_EVENT_NAME, EVENT_ALL_ACCESS, false},
      {OpenSemaphoreA, SERVICE_SEMAPHORE_NAME, SYNCHRONIZE | SEMAPHORE_MODIFY_STATE, true},
      {OpenSemaphoreA, SERVICE_SEMAPHORE_NAME, WRITE_DAC, false},
  };
  for (const Case& c : cases) {
    HANDLE h = c.open(c.access, FALSE, c.name);
    EXPECT_EQ(h != nullptr, c.opens) << c.name << " for " << std::hex << c.access;
    if (h) CloseHandle(h);
  }
  // CreateEventA on an existing name asks for full access to it, so it fails where OpenEventA with
  // the two narrow rights succeeds.
  EXPECT_EQ(CreateEventA(nullptr, TRUE, FALSE, SERVICE_REQUEST_EVENT_NAME), nullptr) << "asks for every right";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(Booted, OnlyTheServicesAccountMayStopItAndARegistrationEndsWithItsProcess) {
  // A user's process, also one whose environment claims the system's account.
  for (bool claims_system : {false, true})
    EXPECT_EQ(wait_for(spawn("quenalto_client_child", {"stop"}, pc_.inside(claims_system))), 0) << claims_system;
  const uint32_t a = a_.open(nullptr);
  EXPECT_NE(a, 0u) << "still serving after a user's stop request";
  EXPECT_NE(pc_.log("quenalto").find("stop request from a client that does not run as the service is refused"),
            std::string::npos);

  const fs::path out = pc_.root() / "hold.out";
  const pid_t holder = spawn("quenalto_client_child", {"hold", std::to_string(kNova)}, pc_.inside(false), out);
  // Output from the child is the sign that it holds its pairs; only then does the refusal below
  // mean anything.
  ASSERT_TRUE(eventually([&] { return fs::file_size(out) > 0; }));
  EXPECT_EQ(a_.word0(code_kx_allocate_channels, {a, kNova, 0, 0x01, 0}), HM_ALREADY_ALLOCATED_ERROR);
  ::kill(holder, SIGKILL);
  // Reaps the killed child, so that its process is entirely gone before the release is awaited.
  wait_for(holder);
  EXPECT_TRUE(eventually([&] { return a_.word0(code_kx_allocate_channels, {a, kNova, 0, 0x01, 0x01}) == 0; }))
      << "the dead client's pairs were released";

  // A process of a service the service manager runs as the system account.
  test_support::ServiceChild stopper(pc_.root(), "quenalto_client_child", {"stop"});
  ASSERT_EQ(stopper.error(), "");
  EXPECT_EQ(stopper.wait(), 0);
  // The stopper's exit does not mean the service has finished stopping, so the state is awaited
  // through the service manager. This comes last because nothing can be asked of the service
  // afterwards.
  const auto stopped = pc_.wait_service(SERVICE_STOPPED);
  ASSERT_TRUE(stopped);
  EXPECT_EQ(stopped->dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
}

}  // namespace
}  // namespace quenalto_test
