// The service across its life on a booted machine: a clock change refreshes
// the chain; a clean stop leaves the routing reset, resets the cards and
// takes the client objects away; a restart restores the same DSP words; a
// damaged store or image, garbage in the blocks and clients that die inside
// a request cost nobody else anything; a machine booted for an owner ends
// with it.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "quen/card_types.h"
#include "quen/control_id.h"
#include "quen/mailbox.h"
#include "quen/result_codes.h"
#include "quenalto_pc.h"
#include "service_client.h"
#include "test_processes.h"
#include "unique_key.h"

namespace quenalto_test {
namespace {

using namespace quen;

// Requests name a card by its index from 0, while the simulated machine's traces go by slot from
// 1. On the default machine card 0 is in slot 1 and card 3 in slot 4, so the two must not be
// mixed.
constexpr unsigned kSlots[] = {1, 2, 3, 4};
constexpr uint32_t kNova = 0, kKappa = 3;
constexpr unsigned kNovaSlot = 1;

// The last message the DSP took for each of its blocks since its firmware started.
std::map<std::string, std::vector<uint32_t>> dsp_blocks(const QuenaltoPc& pc, unsigned slot) {
  std::map<std::string, std::vector<uint32_t>> blocks;
  for (const auto& m : pc.messages_since_start(slot)) {
    auto parsed = sim::dsp::parse_message(m);
    // A later message for the same block replaces the earlier one, so the map holds the DSP's
    // present state and not its history. Messages that don't parse are left out.
    if (parsed.message) blocks[sim::dsp::block_name(*parsed.message)] = m;
  }
  return blocks;
}

bool client_objects_exist() {
  const k32::UniqueHandle mapping(OpenFileMappingA(FILE_MAP_READ, FALSE, SERVICE_DATA_BLOCK_NAME));
  return static_cast<bool>(mapping);
}

TEST(Lifecycle, ClockChangeRefreshesTheWholeChainAndRestartsRunningPairs) {
  QuenaltoPc pc;
  ASSERT_EQ(pc.error(), "");
  ServiceClient client;
  ASSERT_TRUE(client.connect());
  const uint32_t id = client.open(nullptr);
  // The fourth word is the mask of input pairs and the fifth that of output pairs, so this takes
  // output pair 0 alone.
  ASSERT_EQ(client.word0(code_kx_allocate_channels, {id, kNova, 0, 0, 0x01}), 0u);
  ASSERT_EQ(client.word0(code_kx_start_channels, {id, kNova, 0, 0x01, 0, 0}), 0u);
  // The card must start at 44.1 kHz, or setting 48 kHz below would change nothing and no refresh
  // could be expected.
  ASSERT_EQ(client.get(id, kNova, SET_CARD_SYNC_MODE), CLOCK_44K1);
  // Messages up to this count belong to the cold start and the pair's first start; only later ones
  // can prove a refresh.
  const size_t before = pc.messages_since_start(kNovaSlot).size();
  EXPECT_EQ(client.set(id, kNova, SET_CARD_SYNC_MODE, CLOCK_48K), 1u);
  const size_t chain = dsp_blocks(pc, kNovaSlot).size();
  EXPECT_TRUE(eventually([&] {
    const auto messages = pc.messages_since_start(kNovaSlot);
    // The size stands for "no main block yet". The loop keeps the last one posted after the
    // change, so if the chain is sent more than once, the final pass is judged.
    size_t main = messages.size();
    for (size_t i = before; i < messages.size(); ++i)
      if (messages[i][0] == MAIN_BLOCK_HEADER) main = i;
    if (main == messages.size() || (messages[main][25] & 0xF) != 8) return false;  // 48 kHz in the clock word
    std::set<std::string> refreshed;
    bool restarted = false;
    for (size_t i = main; i < messages.size(); ++i) {
      auto parsed = sim::dsp::parse_message(messages[i]);
      if (!parsed.message) return false;
      refreshed.insert(sim::dsp::block_name(*parsed.message));
      // The same start message was sent before the clock change, so it counts only when it comes
      // after the new main block.
      restarted |= messages[i] == std::vector<uint32_t>{0xD00003, 0x0001, 0};
    }
    // One block may be missing from the count: with a chain of 52, 51 different names are enough.
    return restarted && refreshed.size() + 1 >= chain;  // every block, and the start of output pair 0
  })) << "the main block, every item after it, and the running pair started again";
  // The rate is read in tenths of a hertz, so 48 kHz is 480000. It is polled because the
  // measurement may follow the change late.
  EXPECT_TRUE(eventually([&] { return client.get(id, kNova, GET_MEASURED_RATE) == 480000; }));
}

// The blocks in which two DSP states differ, with their words, for a failure message.
std::string differences(const std::map<std::string, std::vector<uint32_t>>& was,
                        const std::map<std::string, std::vector<uint32_t>>& is) {
  auto words = [](const std::map<std::string, std::vector<uint32_t>>& blocks, const std::string& name) {
    std::ostringstream out;
    auto it = blocks.find(name);
    // A block missing on one side yields a text no word list can produce, so it shows up as a
    // difference even against an empty message.
    if (it == blocks.end()) return std::string(" (none)");
    for (uint32_t w : it->second) out << ' ' << std::hex << w;
    return out.str();
  };
  // Names are gathered from both states, so a block that appeared or vanished is reported as well
  // as one whose words changed.
  std::set<std::string> names;
  for (const auto& [name, _] : was) names.insert(name);
  for (const auto& [name, _] : is) names.insert(name);
  std::string text;
  for (const std::string& name : names)
    if (words(was, name) != words(is, name)) text += "\n  " + name + ": was" + words(was, name) + "\n  " + std::string(name.size(), ' ') + "  is " + words(is, name);
  return text;
}

TEST(Lifecycle, StopLeavesTheRoutingResetAndRestartRestoresTheSameDspWords) {
  QuenaltoPc pc;
  ASSERT_EQ(pc.error(), "");
  {
    ServiceClient client;
    ASSERT_TRUE(client.connect());
    const uint32_t id = client.open(nullptr);
    // The values are spread over all four cards, so that each card has something to restore that
    // differs from a plain cold start.
    const struct {
      uint32_t card, id, value;
    } sets[] = {
        {kNova, 0x010401, 50},  {kNova, 0x020501, 10},  {kNova, 0x6041, 14},
        {kKappa, 0x010201, 30}, {kKappa, 0x0701, 20},   {2, 0x01C401, 100},
        {1, SET_DSP_BUFFER_SIZE, 256},
    };
    for (const auto& s : sets) EXPECT_EQ(client.set(id, s.card, s.id, s.value), 1u) << std::hex << s.id;
    EXPECT_EQ(client.close(id), 1u);
  }
  // The card's own measurements settle the effects: wait until the DSPs have
  // held still for a while (however slowly a loaded machine moves its cards).
  std::map<unsigned, std::map<std::string, std::vector<uint32_t>>> before;
  for (unsigned slot : kSlots) {
    auto still_since = std::chrono::steady_clock::now();
    ASSERT_TRUE(eventually([&] {
      auto now = dsp_blocks(pc, slot);
      // The first poll compares against an empty map and so starts the clock. Every change takes a
      // new snapshot and restarts the 500 ms, and a DSP without blocks never counts as still.
      if (now != before[slot] || now.empty()) {
        before[slot] = now;
        still_since = std::chrono::steady_clock::now();
        return false;
      }
      return std::chrono::steady_clock::now() - still_since >= std::chrono::milliseconds(500);
    })) << slot;
  }

  const auto stopping = pc.stop_service();
  ASSERT_TRUE(stopping);
  ASSERT_TRUE(pc.wait_service(SERVICE_STOPPED));
  EXPECT_FALSE(client_objects_exist()) << "the client objects went with the service";
  // Fourteen words: the header, whose low byte 0x0E is that same count, and thirteen routing words
  // of 0x1B1B.
  std::vector<uint32_t> reset(14, 0x1B1B);
  reset[0] = 0xC5000E;
  for (unsigned slot : kSlots) {
    const auto trace = pc.dsp(slot);
    // The reset is the last trace entry and the final message the one before it; with fewer than
    // two entries the index size() - 2 would wrap round.
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace.back().firmware, "none") << "card of slot " << slot << " reset";
    EXPECT_EQ(trace[trace.size() - 2].words, reset) << "its last message: every routing word off";
  }

  ASSERT_TRUE(pc.start_service());
  ASSERT_TRUE(pc.service_running());
  for (unsigned slot : kSlots) {
    // Declared outside the lambda so that the last state polled is still there for the failure
    // message. The trace is read from the new firmware's start, so messages from before the stop
    // cannot satisfy the comparison.
    std::map<std::string, std::vector<uint32_t>> after;
    EXPECT_TRUE(eventually([&] { return (after = dsp_blocks(pc, slot)) == before[slot]; }))
        << "card of slot " << slot << " holds the same words as before the stop; it differs in"
        << differences(before[slot], after);
  }
}

TEST(Lifecycle, DamagedStoredValuesAreSkippedAndTheRestRestored) {
  QuenaltoPc pc({.boot = false});
  ASSERT_EQ(pc.error(), "");
  machine::set_root(pc.root());
  advapi::UniqueKey key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Quenalto\\card 0\\controls", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, key.put(), nullptr),
            ERROR_SUCCESS);
  auto value = [&](const char* name, const char* text, DWORD size) {
    RegSetValueExA(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), size);
  };
  value("00000000", "00000008", 8);
  value("00010401", "zz", 2);          // not a value
  value("00030401", "0000003", 7);     // one digit short
  value("X0040401", "00000030", 8);    // not an identifier
  value("00020401", "00000030", 8);    // input 2's fader: a good one
  key.reset();
  ASSERT_TRUE(pc.boot());
  ServiceClient client;
  ASSERT_TRUE(client.connect());
  const uint32_t id = client.open(nullptr);
  EXPECT_EQ(client.get(id, kNova, 0x020401), 0x30u);
  EXPECT_EQ(client.get(id, kNova, 0x010401), client.get(id, kNova, 0x050401)) << "input 1 kept its default";
  EXPECT_NE(pc.log("quenalto").find("00010401"), std::string::npos) << "the damaged value is named in the log";
}

TEST(Lifecycle, DamagedImageStopsTheServiceAndResetsTheCardsItStarted) {
  QuenaltoPc pc({.boot = false});
  ASSERT_EQ(pc.error(), "");
  // This is the image of the card in slot 3, so the cards in slots 1 and 2 are already running
  // when the service comes to it.
  const fs::path image = pc.root() / "drive_c" / "WINDOWS" / "system32" / "quenmira.301";
  fs::resize_file(image, fs::file_size(image) - 6);  // the end mark and a little more are gone
  ASSERT_TRUE(pc.boot());
  const auto status = pc.wait_service(SERVICE_STOPPED);
  ASSERT_TRUE(status);
  // This code tells the reader of the status that the service's own exit code is in
  // dwServiceSpecificExitCode.
  EXPECT_EQ(status->dwWin32ExitCode, static_cast<DWORD>(ERROR_SERVICE_SPECIFIC_ERROR));
  EXPECT_EQ(status->dwServiceSpecificExitCode, 3u);
  EXPECT_FALSE(client_objects_exist());
  EXPECT_NE(pc.log("quenalto").find("quenmira.301 is damaged"), std::string::npos);
  for (unsigned slot : {1u, 2u}) EXPECT_EQ(pc.dsp(slot).back().firmware, "none") << "slot " << slot;
}

TEST(Lifecycle, GarbageAndClientsThatDieInsideARequestCostTheOthersNothing) {
  QuenaltoPc pc;
  ASSERT_EQ(pc.error(), "");
  ServiceClient client;
  ASSERT_TRUE(client.connect());
  const uint32_t id = client.open(nullptr);
  // A known value set before the disturbance, read back afterwards to show that it survived.
  ASSERT_EQ(client.set(id, kNova, 0x030401, 44), 1u);

  std::vector<pid_t> children;
  // The three children run at the same time and compete for the request mutex; a fixed seed for
  // each makes its random words repeatable.
  for (uint32_t seed = 1; seed <= 3; ++seed)
    children.push_back(spawn("quenalto_client_child", {"garbage", "300", std::to_string(seed)}, pc.inside(false)));
  // Each of these ends while it owns the request mutex, so the next waiter gets it as abandoned
  // and has to carry on from there.
  for (int i = 0; i < 5; ++i) children.push_back(spawn("quenalto_client_child", {"die-in-request"}, pc.inside(false)));
  // A garbage child returns 0 only if it got the mutex in every round, so this also shows that no
  // dead client blocked the others for good.
  for (pid_t child : children) EXPECT_EQ(wait_for(child), 0);

  ASSERT_TRUE(pc.service_running());
  EXPECT_EQ(client.get(id, kNova, 0x030401), 44u);
  EXPECT_EQ(client.set(id, kNova, 0x030401, 45), 1u) << "requests go on being served";
  EXPECT_EQ(client.get(id, kNova, 0x030401), 45u);
  EXPECT_NE(client.word0(code_kx_get_num_quen_cards, {id}), 0u);
}

// The processes whose environment places them in the machine at `root`.
std::vector<pid_t> processes_in(const fs::path& root) {
  std::vector<pid_t> out;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    if (pid == ::getpid() || k32::process_start_time(pid) == 0) continue;  // ended, not yet reaped
    if (k32::process_environment_value(pid, machine::kRootVariable) == root.string()) out.push_back(pid);
  }
  return out;
}

TEST(Lifecycle, AMachineBootedForAnOwnerEndsWithItsOwner) {
  test_support::ChildProcess owner("/bin/sleep", {"600"});
  ASSERT_GT(owner.pid(), 0);
  QuenaltoPc pc({.owner = owner.pid()});
  ASSERT_EQ(pc.error(), "");
  ASSERT_TRUE(pc.service_running());
  // The kernel host, the service manager, the service and the owner's watch.
  EXPECT_GE(processes_in(pc.root()).size(), 4u);
  owner.kill_hard();  // as a test that runs out of time is
  EXPECT_TRUE(eventually([&] { return processes_in(pc.root()).empty(); })) << processes_in(pc.root()).size();
  EXPECT_NE(pc.log("owner-console").find("has ended"), std::string::npos);
}

}  // namespace
}  // namespace quenalto_test
