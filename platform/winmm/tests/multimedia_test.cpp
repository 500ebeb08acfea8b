// The multimedia system call by call, as Windows does it, against the test
// driver (test_driver.cpp): drivers found in Drivers32 and loaded once, the
// device id table over the drivers, capabilities, open and close with every
// callback kind, header preparation by default, handle and id checks, the
// MIDI calls, the error texts, and the drivers' end at process exit.
#include <gtest/gtest.h>
#include <windows.h>
#include <mmddk.h>
#include <winuser.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "multimedia_fixture.h"
#include "test_processes.h"

namespace {

using multimedia_test::Machine;
using multimedia_test::pcm16;
using multimedia_test::starting;

// The machine must exist before the first winmm call of a test, because it writes the Drivers32
// list and sets TESTDRV_LOG, and the drivers are loaded once per process. Every test shares that
// one instance, so the driver log keeps growing from test to test.
class Multimedia : public ::testing::Test {
 protected:
  void SetUp() override { Machine::get(); }
};

// Counts add up over the drivers: wave-out 2 + 1 = 3, wave-in 1 + 1 = 2. The MIDI counts come from
// testdrv.dll alone.
TEST_F(Multimedia, DriversOfTheListAreLoadedOnceAndAskedForTheirCountsOnce) {
  EXPECT_EQ(waveOutGetNumDevs(), 3u) << "2 of testdrv, 1 of testdrv2";
  EXPECT_EQ(waveInGetNumDevs(), 2u);
  EXPECT_EQ(midiOutGetNumDevs(), 1u) << "testdrv2 is named for wave only";
  EXPECT_EQ(midiInGetNumDevs(), 1u);
  EXPECT_EQ(waveOutGetNumDevs(), 3u);

  auto lines = Machine::get().driver_lines();
  // Only the head of these lines is compared below, since other tests in the same process append
  // their own lines to the log.
  std::vector<std::string> first = starting(lines, "testdrv.dll ");
  // The number after a DRV_ message is the driver id, still 0 until DRV_OPEN has returned one.
  // After DRVM_INIT and count it is the device kind: 0 wave-out, 1 wave-in, 2 MIDI-out, 3 MIDI-in.
  std::vector<std::string> expected = {
      "testdrv.dll attach",      "testdrv.dll DRV_LOAD 0",  "testdrv.dll DRV_ENABLE 0", "testdrv.dll DRV_OPEN 0",
      "testdrv.dll DRVM_INIT 0", "testdrv.dll DRVM_INIT 1", "testdrv.dll DRVM_INIT 2",  "testdrv.dll DRVM_INIT 3",
      "testdrv.dll count 0",     "testdrv.dll count 1",     "testdrv.dll count 2",      "testdrv.dll count 3"};
  // Without this stop, begin() + 12 below would run past the end of a shorter log.
  ASSERT_GE(first.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(first.begin(), first.begin() + expected.size()), expected);
  EXPECT_EQ(starting(lines, "testdrv2.dll count").size(), 2u) << "only its wave devices are asked for";
  // The list spells the library "testdrv.dll" under "wave" and "TestDrv.dll" under "midi", so a
  // single DRV_LOAD also shows that case does not make a second driver.
  EXPECT_EQ(starting(lines, "testdrv.dll DRV_LOAD").size(), 1u) << "named twice, loaded once";
  EXPECT_NE(Machine::get().winmm_log().find("missing.dll cannot be loaded"), std::string::npos);
}

// Wave-out ids run through the drivers in order: 0 and 1 are testdrv.dll's devices, 2 is device 0
// of testdrv2.dll.
TEST_F(Multimedia, CapabilitiesComeByDeviceIdOverTheDriversOrByHandle) {
  WAVEOUTCAPSW w{};
  ASSERT_EQ(waveOutGetDevCapsW(2, &w, sizeof w), MMSYSERR_NOERROR);
  // The driver builds the name from 'A' + kind and '0' + its own device number, and any driver but
  // testdrv.dll adds " 2". Id 2 therefore reads A0, not A2.
  EXPECT_EQ(std::u16string(w.szPname), u"Test \u00e9A0 2") << "id 2 is the second driver's device 0";
  EXPECT_EQ(w.dwSupport, static_cast<DWORD>(WAVECAPS_SAMPLEACCURATE));
  ASSERT_EQ(waveOutGetDevCapsW(1, &w, sizeof w), MMSYSERR_NOERROR);
  EXPECT_EQ(std::u16string(w.szPname), u"Test \u00e9A1");
  // The driver sets wPid to kind * 16 + device, here 0 * 16 + 1.
  EXPECT_EQ(w.wPid, 1);

  WAVEOUTCAPSA a{};
  ASSERT_EQ(waveOutGetDevCapsA(0, &a, sizeof a), MMSYSERR_NOERROR);
  // The A call gives UTF-8, where U+00E9 is the two bytes C3 A9. The literal is split because "A0"
  // directly after \xa9 would be read as more hex digits.
  EXPECT_STREQ(a.szPname, "Test \xc3\xa9" "A0");
  EXPECT_EQ(a.wChannels, 2);
  EXPECT_EQ(a.dwFormats, static_cast<DWORD>(WAVE_FORMAT_4S16));

  WAVEOUTCAPSW part;
  // Four bytes cover just wMid and wPid, so the 0xCC filling must survive from vDriverVersion on.
  std::memset(&part, 0xCC, sizeof part);
  ASSERT_EQ(waveOutGetDevCapsW(0, &part, 4), MMSYSERR_NOERROR);
  EXPECT_EQ(part.wMid, 0x7E);
  EXPECT_EQ(part.vDriverVersion, 0xCCCCCCCCu) << "no more than the size given is written";

  // An id equal to the device count is a bad id, while a number far beyond any id is taken for a
  // handle and fails as one.
  EXPECT_EQ(waveOutGetDevCapsW(3, &w, sizeof w), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(waveOutGetDevCapsW(0, nullptr, sizeof w), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveOutGetDevCapsW(0x12345678, &w, sizeof w), MMSYSERR_INVALHANDLE);
  MIDIINCAPSA mi{};
  ASSERT_EQ(midiInGetDevCapsA(0, &mi, sizeof mi), MMSYSERR_NOERROR);
  EXPECT_STREQ(mi.szPname, "Test \xc3\xa9" "D0");
  WAVEINCAPSW wi{};
  EXPECT_EQ(waveInGetDevCapsW(2, &wi, sizeof wi), MMSYSERR_BADDEVICEID);

  HWAVEOUT h = nullptr;
  WAVEFORMATEX f = pcm16();
  ASSERT_EQ(waveOutOpen(&h, 1, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutGetDevCapsW(reinterpret_cast<UINT_PTR>(h), &w, sizeof w), MMSYSERR_NOERROR);
  EXPECT_EQ(w.wPid, 1) << "a handle names its device";
  // 99 is no valid id here, so a call that leaves the variable alone cannot pass for a right
  // answer.
  UINT id = 99;
  EXPECT_EQ(waveOutGetID(h, &id), MMSYSERR_NOERROR);
  EXPECT_EQ(id, 1u);
  EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
}

// What a callback of each kind saw.
struct Seen {
  std::vector<UINT> messages;
  std::vector<DWORD_PTR> handles;
  std::vector<DWORD_PTR> params;
  // Filled by record() alone: a posted message has room for the handle and one parameter, not for
  // the instance.
  std::vector<DWORD_PTR> instances;
};

// Global because a driver callback is a plain function. It has no lock: the test driver joins its
// thread before WRITE returns, so tests read it after the writer has finished. Each test that uses
// it clears it first.
Seen g_seen;
void CALLBACK record(HDRVR device, UINT msg, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR) {
  g_seen.messages.push_back(msg);
  g_seen.handles.push_back(reinterpret_cast<DWORD_PTR>(device));
  g_seen.params.push_back(p1);
  g_seen.instances.push_back(instance);
}

// Takes the calling thread's posted messages, for its windows and for the thread itself, in the
// order they came. Messages outside the multimedia range are removed and dropped.
void drain_messages(Seen& seen) {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message < MM_WOM_OPEN || m.message > MM_MOM_DONE) continue;
    seen.messages.push_back(m.message);
    seen.handles.push_back(m.wParam);
    seen.params.push_back(static_cast<DWORD_PTR>(m.lParam));
  }
}

TEST_F(Multimedia, EveryCallbackKindHearsOpenDoneAndClose) {
  MSG m;
  // A thread has no message queue until it first asks for a message, and the CALLBACK_THREAD case
  // needs one to post to.
  PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);  // this thread's queue
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "multimedia test window";
  RegisterClassA(&wc);
  HWND window = CreateWindowA("multimedia test window", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  // Auto-reset and not set at first: each successful wait below clears it, so the next wait can
  // succeed only if the event was set again in between.
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);

  struct Case {
    const char* name;
    DWORD flag;
    DWORD_PTR callback;
  } cases[] = {
      {"function", CALLBACK_FUNCTION, reinterpret_cast<DWORD_PTR>(record)},
      {"window", CALLBACK_WINDOW, reinterpret_cast<DWORD_PTR>(window)},
      {"thread", CALLBACK_THREAD, GetCurrentThreadId()},
      {"event", CALLBACK_EVENT, reinterpret_cast<DWORD_PTR>(event)},
      {"none", CALLBACK_NULL, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_seen = {};
    HWAVEOUT h = nullptr;
    WAVEFORMATEX f = pcm16();
    // The instance value must not be 0x71, for which the test driver would start a timer.
    ASSERT_EQ(waveOutOpen(&h, 0, &f, c.callback, 0x1234, c.flag), MMSYSERR_NOERROR);
    if (c.flag == CALLBACK_EVENT) EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0) << "set at open";
    char data[256] = {};
    WAVEHDR hdr{};
    hdr.lpData = data;
    hdr.dwBufferLength = sizeof data;
    ASSERT_EQ(waveOutPrepareHeader(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
    // The driver gives the header back from its own thread but joins it inside WRITE, so the
    // header is already done here and no wait is needed.
    EXPECT_EQ(hdr.dwFlags & (WHDR_DONE | WHDR_INQUEUE), static_cast<DWORD>(WHDR_DONE));
    if (c.flag == CALLBACK_EVENT) EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0) << "set when done";
    EXPECT_EQ(waveOutUnprepareHeader(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
    EXPECT_EQ(hdr.dwFlags & WHDR_PREPARED, 0u);
    ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    if (c.flag == CALLBACK_EVENT) EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0) << "set at close";

    // For a window or thread callback g_seen is still empty, and the notifications are waiting in
    // this thread's queue. They are added to the copy.
    Seen seen = g_seen;
    if (c.flag == CALLBACK_WINDOW || c.flag == CALLBACK_THREAD) drain_messages(seen);
    // An event only says that something happened. It carries no message, handle or header to
    // compare.
    if (c.flag == CALLBACK_EVENT || c.flag == CALLBACK_NULL) {
      EXPECT_TRUE(seen.messages.empty());
      continue;
    }
    // Must stop the test on a mismatch, since params[1] is read next.
    ASSERT_EQ(seen.messages, (std::vector<UINT>{MM_WOM_OPEN, MM_WOM_DONE, MM_WOM_CLOSE}));
    for (DWORD_PTR device : seen.handles) EXPECT_EQ(device, reinterpret_cast<DWORD_PTR>(h)) << "the device handle";
    EXPECT_EQ(seen.params[1], reinterpret_cast<DWORD_PTR>(&hdr)) << "done carries the header";
    if (c.flag == CALLBACK_FUNCTION)
      EXPECT_EQ(seen.instances, (std::vector<DWORD_PTR>{0x1234, 0x1234, 0x1234}));
  }
  DestroyWindow(window);
  CloseHandle(event);
}

TEST_F(Multimedia, OpenChecksItsArgumentsAndTheQueryMakesNoHandle) {
  WAVEFORMATEX f = pcm16();
  // Starts as a non-null value so that the check for nullptr shows the failed open really wrote to
  // it.
  HWAVEOUT h = reinterpret_cast<HWAVEOUT>(1);
  EXPECT_EQ(waveOutOpen(&h, 3, &f, 0, 0, 0), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(h, nullptr) << "cleared on failure";
  EXPECT_EQ(waveOutOpen(nullptr, 0, &f, 0, 0, 0), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveOutOpen(&h, 0, nullptr, 0, 0, 0), MMSYSERR_INVALPARAM);
  // The value lies in the callback kind bits, between CALLBACK_FUNCTION (0x30000) and
  // CALLBACK_EVENT (0x50000), and names neither.
  EXPECT_EQ(waveOutOpen(&h, 0, &f, 0, 0, 0x00040000), MMSYSERR_INVALFLAG) << "no such callback kind";
  EXPECT_EQ(waveOutOpen(&h, 0, &f, 0x5678, 0, CALLBACK_WINDOW), MMSYSERR_INVALPARAM) << "not a window";

  // The log is shared by the whole process, so the query is measured as a difference from the
  // count before it.
  size_t queries = starting(Machine::get().driver_lines(), "testdrv.dll query").size();
  // A null handle pointer, refused above for a real open, is accepted here because a query returns
  // no handle.
  EXPECT_EQ(waveOutOpen(nullptr, 1, &f, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
  EXPECT_EQ(starting(Machine::get().driver_lines(), "testdrv.dll query").size(), queries + 1);
  // The test driver accepts 16-bit PCM only. It checks the format before it looks at the query
  // flag, so this query fails without a log line.
  WAVEFORMATEX eight = f;
  eight.wBitsPerSample = 8;
  EXPECT_EQ(waveOutOpen(nullptr, 1, &eight, 0, 0, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT);
  EXPECT_EQ(waveInOpen(nullptr, 0, &f, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);

  ASSERT_EQ(waveOutOpen(&h, WAVE_MAPPER, &f, 0, 0, 0), MMSYSERR_NOERROR) << "the mapper takes a device that opens";
  UINT id = 99;
  EXPECT_EQ(waveOutGetID(h, &id), MMSYSERR_NOERROR);
  // Device 0 accepts the format, so the mapper stops there and the handle reports the real id, not
  // WAVE_MAPPER.
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
  // All three devices refuse 8-bit samples, so the mapper has none to fall back on and passes on
  // the format error.
  EXPECT_EQ(waveOutOpen(&h, WAVE_MAPPER, &eight, 0, 0, 0), WAVERR_BADFORMAT);
}

TEST_F(Multimedia, HandlesAreCheckedAndOutliveNoClose) {
  WAVEFORMATEX f = pcm16();
  HWAVEOUT h = nullptr;
  ASSERT_EQ(waveOutOpen(&h, 0, &f, 0, 0, 0), MMSYSERR_NOERROR);
  char data[64];
  WAVEHDR hdr{};
  hdr.lpData = data;
  hdr.dwBufferLength = sizeof data;
  EXPECT_EQ(waveOutWrite(h, &hdr, sizeof hdr), WAVERR_UNPREPARED);
  EXPECT_EQ(waveOutPrepareHeader(h, &hdr, sizeof hdr - 1), MMSYSERR_INVALPARAM);
  ASSERT_EQ(waveOutPrepareHeader(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutWrite(h, &hdr, 8), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveOutWrite(h, nullptr, sizeof hdr), MMSYSERR_INVALPARAM);

  // The driver returns before its give-back step, which leaves WHDR_INQUEUE set and one header
  // counted as queued. Unprepare and close both have something to refuse.
  hdr.dwUser = 0xBAD;  // the test driver keeps this one queued
  ASSERT_EQ(waveOutWrite(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutUnprepareHeader(h, &hdr, sizeof hdr), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutClose(h), WAVERR_STILLPLAYING);
  MMTIME t{};
  t.wType = TIME_MS;
  EXPECT_EQ(waveOutGetPosition(h, &t, sizeof t), MMSYSERR_NOERROR) << "still open after the refused close";
  // The caller asked for milliseconds, but a driver may answer in another unit and says so in
  // wType. Here that is bytes, and the position is the 64 bytes of the one header written.
  EXPECT_EQ(t.wType, static_cast<UINT>(TIME_BYTES));
  EXPECT_EQ(t.u.cb, 64u);
  EXPECT_EQ(waveOutGetPosition(h, &t, sizeof t - 1), MMSYSERR_INVALPARAM);
  // Reset sets the driver's queued count to 0, and only then does it accept CLOSE.
  EXPECT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);

  // Three ways to be invalid: closed just now, null, and never given out.
  for (HWAVEOUT bad : {h, static_cast<HWAVEOUT>(nullptr), reinterpret_cast<HWAVEOUT>(0x7777)}) {
    EXPECT_EQ(waveOutClose(bad), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutPause(bad), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutGetPosition(bad, &t, sizeof t), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutPrepareHeader(bad, &hdr, sizeof hdr), MMSYSERR_INVALHANDLE);
  }
  HWAVEIN in = nullptr;
  ASSERT_EQ(waveInOpen(&in, 0, &f, 0, 0, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutPause(reinterpret_cast<HWAVEOUT>(in)), MMSYSERR_INVALHANDLE) << "a wave-in handle is not wave-out";
  EXPECT_EQ(waveInStart(in), MMSYSERR_NOERROR);
  // No case of the driver matches this message, so its default answer comes back.
  // MMSYSERR_INVALHANDLE would mean that the call had stopped before the driver.
  EXPECT_EQ(waveInMessage(in, 0x4321, 0, 0), MMSYSERR_NOTSUPPORTED) << "passed to the driver";
  EXPECT_EQ(waveOutSetVolume(reinterpret_cast<HWAVEOUT>(in), 0), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
}

TEST_F(Multimedia, MidiCallsReachTheirPort) {
  g_seen = {};
  HMIDIOUT out = nullptr;
  EXPECT_EQ(midiOutOpen(&out, 1, 0, 0, 0), MMSYSERR_BADDEVICEID);
  ASSERT_EQ(midiOutOpen(&out, 0, reinterpret_cast<DWORD_PTR>(record), 7, CALLBACK_FUNCTION), MMSYSERR_NOERROR);
  // A short message packs the status into the low byte: 0x90 note on, then key 0x3C, then velocity
  // 0x7F.
  EXPECT_EQ(midiOutShortMsg(out, 0x7F3C90), MMSYSERR_NOERROR);
  char sysex[] = {'\xF0', 0x7E, 0x7F, 0x09, 0x01, '\xF7'};
  MIDIHDR hdr{};
  hdr.lpData = sysex;
  hdr.dwBufferLength = sizeof sysex;
  EXPECT_EQ(midiOutLongMsg(out, &hdr, sizeof hdr), MIDIERR_UNPREPARED);
  ASSERT_EQ(midiOutPrepareHeader(out, &hdr, sizeof hdr), MMSYSERR_NOERROR);
  EXPECT_EQ(hdr.dwFlags, static_cast<DWORD>(MHDR_PREPARED));
  EXPECT_EQ(midiOutLongMsg(out, &hdr, sizeof hdr), MMSYSERR_NOERROR);
  EXPECT_EQ(midiOutReset(out), MMSYSERR_NOERROR);
  EXPECT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
  // The one MM_MOM_DONE belongs to the long message. The short message and the reset notify
  // nobody.
  EXPECT_EQ(g_seen.messages, (std::vector<UINT>{MM_MOM_OPEN, MM_MOM_DONE, MM_MOM_CLOSE}));
  // The driver logs the packed message as a decimal number, hence to_string: "data 8338576".
  EXPECT_EQ(starting(Machine::get().driver_lines(), "testdrv.dll data " + std::to_string(0x7F3C90)).size(), 1u);

  HMIDIIN in = nullptr;
  ASSERT_EQ(midiInOpen(&in, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  char buffer[32];
  MIDIHDR ih{};
  ih.lpData = buffer;
  ih.dwBufferLength = sizeof buffer;
  ASSERT_EQ(midiInPrepareHeader(in, &ih, sizeof ih), MMSYSERR_NOERROR);
  ASSERT_EQ(midiInAddBuffer(in, &ih, sizeof ih), MMSYSERR_NOERROR);
  // The driver keeps input buffers until data comes, and none does here, so both the unprepare and
  // the close below are refused. Stop does not give the buffer back either.
  EXPECT_EQ(midiInUnprepareHeader(in, &ih, sizeof ih), MIDIERR_STILLPLAYING);
  EXPECT_EQ(midiInStart(in), MMSYSERR_NOERROR);
  EXPECT_EQ(midiInClose(in), MIDIERR_STILLPLAYING);
  EXPECT_EQ(midiInStop(in), MMSYSERR_NOERROR);
  EXPECT_EQ(midiInClose(reinterpret_cast<HMIDIIN>(out)), MMSYSERR_INVALHANDLE);
}

TEST_F(Multimedia, ErrorTextsOfEachFamily) {
  char text[MAXERRORLENGTH];
  // Each row holds a code, then the result expected from the wave call and from the MIDI call.
  // Codes 22, 36 and 72 lie one past the last of the common, wave and MIDI families. Common codes
  // have a text in both calls, the others only in their own family's.
  struct Case {
    MMRESULT code;
    MMRESULT wave;
    MMRESULT midi;
  } cases[] = {{MMSYSERR_NOERROR, 0, 0},          {MMSYSERR_ALLOCATED, 0, 0},
               {MMSYSERR_MOREDATA, 0, 0},         {22, MMSYSERR_BADERRNUM, MMSYSERR_BADERRNUM},
               {WAVERR_BADFORMAT, 0, MMSYSERR_BADERRNUM}, {WAVERR_SYNC, 0, MMSYSERR_BADERRNUM},
               {36, MMSYSERR_BADERRNUM, MMSYSERR_BADERRNUM}, {MIDIERR_UNPREPARED, MMSYSERR_BADERRNUM, 0},
               {MIDIERR_DONT_CONTINUE, MMSYSERR_BADERRNUM, 0}, {72, MMSYSERR_BADERRNUM, MMSYSERR_BADERRNUM}};
  for (const Case& c : cases) {
    EXPECT_EQ(waveOutGetErrorTextA(c.code, text, sizeof text), c.wave) << c.code;
    if (c.wave == 0) EXPECT_GT(std::strlen(text), 10u);
    EXPECT_EQ(midiInGetErrorTextA(c.code, text, sizeof text), c.midi) << c.code;
  }
  // Size 6 leaves room for five characters and the terminator, and a cut text still counts as
  // success.
  EXPECT_EQ(waveInGetErrorTextA(MMSYSERR_ALLOCATED, text, 6), MMSYSERR_NOERROR);
  EXPECT_EQ(std::strlen(text), 5u) << "cut to the buffer";
  WCHAR wide[MAXERRORLENGTH];
  // The W call takes its size in characters, not bytes.
  EXPECT_EQ(midiOutGetErrorTextW(MIDIERR_STILLPLAYING, wide, MAXERRORLENGTH), MMSYSERR_NOERROR);
  EXPECT_GT(std::char_traits<char16_t>::length(wide), 10u);
  EXPECT_EQ(waveOutGetErrorTextA(0, nullptr, 10), MMSYSERR_INVALPARAM);
  // A size of 0 is no error, unlike a null buffer.
  EXPECT_EQ(waveOutGetErrorTextA(0, text, 0), MMSYSERR_NOERROR);
}

TEST_F(Multimedia, DriverCallbackFromAnyThreadAndTheDefaultDriverProcedure) {
  g_seen = {};
  // Joined before g_seen is read, so the record is complete and the threads do not race.
  std::thread([] {
    EXPECT_TRUE(DriverCallback(reinterpret_cast<DWORD_PTR>(record), DCB_FUNCTION | DCB_NOSWITCH,
                               reinterpret_cast<HDRVR>(0x10001), MM_WIM_DATA, 5, 6, 7));
  }).join();
  EXPECT_EQ(g_seen.messages, (std::vector<UINT>{MM_WIM_DATA}));
  // Of the three values 5, 6 and 7, the first is the instance and the second the parameter that
  // record() keeps.
  EXPECT_EQ(g_seen.params, (std::vector<DWORD_PTR>{6}));
  EXPECT_FALSE(DriverCallback(0, DCB_NULL, nullptr, MM_WOM_DONE, 0, 0, 0));
  EXPECT_FALSE(DriverCallback(0, DCB_FUNCTION, nullptr, MM_WOM_DONE, 0, 0, 0)) << "no function";

  MSG m;
  // Gives this thread its queue before the other thread posts to it.
  PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
  DWORD self = GetCurrentThreadId();
  std::thread([self] {
    EXPECT_TRUE(DriverCallback(self, DCB_TASK, reinterpret_cast<HDRVR>(0x20002), MM_MIM_DATA, 0, 0x90, 0));
  }).join();
  ASSERT_TRUE(PeekMessageA(&m, nullptr, MM_MIM_DATA, MM_MIM_DATA, PM_REMOVE));
  // A posted notification has the device handle in wParam and the first parameter in lParam.
  EXPECT_EQ(m.wParam, 0x20002u);
  EXPECT_EQ(m.lParam, 0x90);

  // The test driver hands DRV_LOAD on to this procedure, so it must answer with success there.
  // Messages it does not know get 0.
  EXPECT_EQ(DefDriverProc(0, nullptr, DRV_LOAD, 0, 0), 1);
  EXPECT_EQ(DefDriverProc(0, nullptr, DRV_QUERYCONFIGURE, 0, 0), 0);
  EXPECT_EQ(DefDriverProc(0, nullptr, 0x4123, 0, 0), 0);
}

TEST_F(Multimedia, SeveralThreadsUseTheirDevicesAtOnce) {
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  // Ids 0 and 1 share testdrv.dll and id 2 is testdrv2.dll, so the threads meet both within one
  // driver and across two.
  for (UINT device = 0; device < 3; ++device)
    threads.emplace_back([device, &failures] {
      for (int round = 0; round < 200; ++round) {
        WAVEFORMATEX f = pcm16();
        HWAVEOUT h = nullptr;
        char data[32];
        WAVEHDR hdr{};
        hdr.lpData = data;
        hdr.dwBufferLength = sizeof data;
        // Success is 0, so || ends the round at the first step that fails, and a round adds at
        // most one failure.
        if (waveOutOpen(&h, device, &f, 0, 0, 0) != MMSYSERR_NOERROR || waveOutPrepareHeader(h, &hdr, sizeof hdr) ||
            waveOutWrite(h, &hdr, sizeof hdr) || waveOutUnprepareHeader(h, &hdr, sizeof hdr) || waveOutClose(h))
          ++failures;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
}

// Needs a child process, because the drivers are let go only when a process ends and this one must
// live on to read the log.
TEST(MultimediaExit, DriversAreClosedDisabledAndFreedAtTheEndOfTheProcess) {
  test_support::TempMachine pc("winmm-exit");
  // The argument of install() places only the library files. Its registry calls write to the
  // machine that is current, so the root has to be set first.
  machine::set_root(pc.root());
  Machine::install(pc.root());
  machine::set_root({});
  const auto log = pc.root() / "driver.log";
  test_support::ChildProcess child(multimedia_test::bin_dir() / "winmm_drivers_child", {},
                                   {{machine::kRootVariable, pc.root().string()}, {"TESTDRV_LOG", log.string()}}, true);
  EXPECT_EQ(child.read_line(), "open");
  EXPECT_EQ(child.wait(), 0) << "the driver's timer is stopped before its library goes";

  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // The last 14 lines are the whole shutdown: 6 of testdrv2.dll and 8 of testdrv.dll. With a
  // shorter log min() keeps the iterator in range and the comparison fails instead.
  std::vector<std::string> tail(lines.end() - std::min<size_t>(lines.size(), 14), lines.end());
  // 20816 is 0x5150, the id the driver returned from DRV_OPEN. testdrv2.dll has DRVM_EXIT for
  // kinds 0 and 1 only, as it is listed for wave alone.
  std::vector<std::string> expected = {
      "testdrv2.dll DRVM_EXIT 0",      "testdrv2.dll DRVM_EXIT 1",       "testdrv2.dll DRV_CLOSE 20816",
      "testdrv2.dll DRV_DISABLE 20816", "testdrv2.dll DRV_FREE 20816",   "testdrv2.dll detach",
      "testdrv.dll DRVM_EXIT 0",       "testdrv.dll DRVM_EXIT 1",        "testdrv.dll DRVM_EXIT 2",
      "testdrv.dll DRVM_EXIT 3",       "testdrv.dll DRV_CLOSE 20816",    "testdrv.dll DRV_DISABLE 20816",
      "testdrv.dll DRV_FREE 20816",    "testdrv.dll detach"};
  EXPECT_EQ(tail, expected) << "in the reverse order of loading, each library freed after DRV_FREE";
  std::ifstream w(pc.root() / "log" / "winmm.log");
  std::stringstream text;
  text << w.rdbuf();
  EXPECT_NE(text.str().find("testdrv.dll left 1 timer(s) running; killed"), std::string::npos) << text.str();
}

}  // namespace
