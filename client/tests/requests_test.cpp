// One request at a time across the machine, and what happens when an answer
// does not come: time-outs are failures, late answers land in the request
// they answer, and a client that dies inside a request stops no one else.
#include <functional>
#include <thread>

#include <mmsystem.h>

#include "client_fixture.h"

namespace {

using namespace quen;
using client_test::Child;
using client_test::finish_with_clock;
using client_test::WithService;

// Gives a test a client that is already open, so `taken()` holds that open before the test's own
// requests, and the counts checked below include it.
class Requests : public WithService {
 protected:
  void SetUp() override {
    WithService::SetUp();
    client_ = kx_open(nullptr, 0);
    ASSERT_GT(client_, 0);
  }
  // Runs `call` on another thread and lets the clock run until it returns.
  int with_clock_running(std::function<int()> call) {
    // The call needs a thread of its own because it blocks while this thread moves the clock on.
    auto done = std::async(std::launch::async, std::move(call));
    EXPECT_TRUE(finish_with_clock(done));
    return done.get();
  }
  int client_ = 0;
};

TEST_F(Requests, AnUnansweredRequestFailsInsteadOfReturningWhatItWrote) {
  HWND window = reinterpret_cast<HWND>(uintptr_t{0x4321});
  // Recognisable values: a call that times out must leave the caller's variables as they were,
  // which the checks after the loop compare.
  int value = 1234;
  kx_card_type info{5, 6};
  struct Case {
    const char* name;
    std::function<int()> call;
    int failure;
  };
  const Case cases[] = {
      {"open", [&] { return kx_open(window, 0x4000); }, 0},
      {"cards", [&] { return kx_get_num_quen_cards(client_); }, 0},
      {"get", [&] { return kx_get_control(client_, 1, 0x2A01, &value); }, 0},
      {"card info", [&] { return kx_get_quen_card_info(client_, 1, &info); }, 0},
      {"allocate", [&] { return kx_allocate_channels(client_, 1, nullptr, 1, 1); }, KX_NO_ANSWER_ERROR},
      {"rate", [&] { return static_cast<int>(kx_set_sample_rate(client_, 1, 1, 1, 1)); }, 0},
  };
  // With no code given, the pause covers all requests, so each case runs into its time-out.
  service().pause();
  for (const auto& c : cases) {
    EXPECT_EQ(with_clock_running(c.call), c.failure) << c.name;
    EXPECT_FALSE(service().posted()) << c.name << ": withdrawn, so a service that wakes later never runs it";
  }
  EXPECT_EQ(value, 1234);
  EXPECT_EQ(info.type, 5u);

  service().resume();
  EXPECT_EQ(kx_set_control(client_, 0, 0x2A01, 64), 1) << "the service answers again";
  EXPECT_EQ(service().taken().size(), 2u) << "the withdrawn requests were never run (open, then the set)";
}

TEST_F(Requests, ALateAnswerLandsInTheRequestItAnswersAndNoOther) {
  service().set_control(0, 0x0401, 11);
  service().set_control(0, 0x0402, 22);
  service().set_control(0, 0x0403, 33);
  service().hold_next();
  int late = -1;
  auto first = std::async(std::launch::async, [&] { return kx_get_control(client_, 0, 0x0401, &late); });
  ASSERT_TRUE(service().wait_until_holding());
  ASSERT_TRUE(finish_with_clock(first));
  EXPECT_EQ(first.get(), 0) << "its wait ran out";

  // The service still works on the first request when the next one comes:
  // the next one's words must wait until the first answer has landed.
  int second = -1;
  const size_t taken_before = service().taken().size();
  auto next = std::async(std::launch::async, [&] { return kx_get_control(client_, 0, 0x0402, &second); });
  ASSERT_TRUE(service().release());
  // The clock runs only until the next request is in the blocks: from there
  // its answer needs no time to pass, so its own wait cannot run out however
  // slowly the service gets to it.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (next.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready && !service().posted() &&
         service().taken().size() == taken_before) {
    ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the next request never went in";
    k32::clock::advance_us(1000);
  }
  ASSERT_EQ(next.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_EQ(next.get(), 1);
  EXPECT_EQ(second, 22);
  EXPECT_EQ(late, -1);

  // The reply event the late answer set is not taken for a later answer.
  int third = -1;
  EXPECT_EQ(kx_get_control(client_, 0, 0x0403, &third), 1);
  EXPECT_EQ(third, 33);
}

TEST_F(Requests, AReplyEventSetBeforeTheAnswerIsNotTakenForIt) {
  service().set_control(0, 0x0401, 11);
  service().hold_next();
  int value = -1;
  auto get = std::async(std::launch::async, [&] { return kx_get_control(client_, 0, 0x0401, &value); });
  ASSERT_TRUE(service().wait_until_holding());
  // A late answer to an earlier request would set the event just so.
  char name[REPLY_EVENT_NAME_BYTES];
  // `wait_until_holding()` has succeeded, so the last request taken is the held one, and its event
  // number gives the name the client waits on.
  reply_event_name(service().taken().back().event_number, name);
  HANDLE reply = OpenEventA(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, name);
  ASSERT_NE(reply, nullptr);
  SetEvent(reply);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The loop ends once a zero-time wait finds the event unsignalled again. The request is released
  // only then, so the 11 checked below has to come from the real answer.
  while (WaitForSingleObject(reply, 0) == WAIT_OBJECT_0) {
    ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the client took the set for its answer";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  CloseHandle(reply);
  ASSERT_TRUE(service().release());
  EXPECT_EQ(get.get(), 1);
  EXPECT_EQ(value, 11);
}

TEST_F(Requests, ARequestTheServiceKeepsTooLongFailsTheNextOneInsteadOfMixingWithIt) {
  service().hold_next();
  int value = -1;
  auto first = std::async(std::launch::async, [&] { return kx_get_control(client_, 0, 0x0401, &value); });
  ASSERT_TRUE(service().wait_until_holding());
  ASSERT_TRUE(finish_with_clock(first));
  EXPECT_EQ(first.get(), 0);
  // The service still has the first get in hand, so this set cannot be posted and its own wait
  // runs out.
  EXPECT_EQ(with_clock_running([&] { return kx_set_control(client_, 0, 0x0402, 5); }), 0);
  ASSERT_TRUE(service().release());
  EXPECT_EQ(service().taken().size(), 2u) << "the set never reached the service";
  // Sets 6 where the failed set had 5, so the control shows which of them ran.
  EXPECT_EQ(kx_set_control(client_, 0, 0x0402, 6), 1);
  EXPECT_EQ(service().control(0, 0x0402), 6u);
}

TEST_F(Requests, TheServiceStoppedAndBackServesANewOpen) {
  stop_service();
  int value = 0;
  EXPECT_EQ(with_clock_running([&] { return kx_get_control(client_, 0, 0x2A01, &value); }), 0);
  EXPECT_EQ(with_clock_running([] { return kx_open(nullptr, 0); }), 0);
  start_service();
  service().set_control(0, 0x2A01, 512);
  const int again = kx_open(nullptr, 0);
  ASSERT_GT(again, 0);
  EXPECT_EQ(kx_get_control(again, 0, 0x2A01, &value), 1);
  EXPECT_EQ(value, 512);
}

// Built on WithService, not Requests, so that the open below is the test's first request and takes
// its number from the clock as it stands.
TEST_F(WithService, ReplyEventNameTakenByAnotherProcessIsPassedOver) {
  // The clock stands still, so the number the library starts from is now's.
  char name[REPLY_EVENT_NAME_BYTES];
  reply_event_name(timeGetTime(), name);
  HANDLE someone_elses = CreateEventA(nullptr, TRUE, FALSE, name);
  ASSERT_NE(someone_elses, nullptr);
  ASSERT_GT(kx_open(nullptr, 0), 0);
  const uint32_t used = service().taken().back().event_number;
  EXPECT_NE(used, timeGetTime());
  EXPECT_NE(used, 0u);
  CloseHandle(someone_elses);
}

TEST_F(Requests, AClientKilledWhileTheServiceRunsItsRequestStopsNoOne) {
  // Only a get is held, so the child's open is answered and its first line can name a client.
  service().hold_next(code_kx_get_control);
  Child dying({"hold", "0x0401"});
  const std::string opened = dying.read_line();
  ASSERT_TRUE(opened.rfind("open ", 0) == 0 && opened != "open 0") << opened;
  ASSERT_TRUE(service().wait_until_holding());
  dying.kill_hard();
  ASSERT_TRUE(service().release()) << "answered into the void: its reply event is gone";

  service().set_control(0, 0x0402, 42);
  int value = -1;
  EXPECT_EQ(kx_get_control(client_, 0, 0x0402, &value), 1);
  EXPECT_EQ(value, 42);
}

TEST_F(Requests, AClientKilledBeforeTheServiceTookItsRequestStopsNoOne) {
  // Opens still go through; the child's get stays posted but untaken.
  service().pause(code_kx_get_control);
  Child dying({"hold", "0x0401"});
  const std::string opened = dying.read_line();
  ASSERT_TRUE(opened.rfind("open ", 0) == 0 && opened != "open 0") << opened;
  ASSERT_TRUE(service().wait_until_waiting());
  dying.kill_hard();

  // The next client finds the dead one's request posted and withdraws it.
  service().set_control(0, 0x0402, 42);
  int value = -1;
  auto get = std::async(std::launch::async, [&] { return kx_get_control(client_, 0, 0x0402, &value); });
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Word 2 carries the control id: 0x0401 is the dead child's request, 0x0402 this one's. Resuming
  // before the change would let the service run the dead child's.
  for (;;) {
    auto request = service().posted();
    if (request && request->words[2] == 0x0402u) break;
    ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the request never came";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  service().resume();
  EXPECT_EQ(get.get(), 1);
  EXPECT_EQ(value, 42);
  for (const auto& r : service().taken()) EXPECT_NE(r.words[2], 0x0401u) << "the dead client's request never ran";
}

// Each child has a control of its own, 0x0401 to 0x0404, and writes its pid times 1000 plus a
// counter below 300, so two children never write the same value. A child exits 0 only if each read
// returned what it had just written.
TEST_F(Requests, ClientsInSeveralProcessesEachGetTheirOwnAnswers) {
  constexpr int kChildren = 4;
  std::vector<std::unique_ptr<Child>> children;
  for (int i = 0; i < kChildren; ++i)
    children.push_back(std::make_unique<Child>(std::vector<std::string>{"hammer", std::to_string(0x0401 + i), "300"}));
  for (auto& child : children) EXPECT_EQ(child->wait(), 0);
}

}  // namespace
