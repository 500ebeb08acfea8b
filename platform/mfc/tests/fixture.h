// Test helpers: one temporary machine for the whole test program (the
// window table and the registry of a process belong to one machine), and a
// clean message queue for each test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "afxwin.h"
#include "machine.h"
#include "resource_templates.h"

namespace mfc_test {

class TempMachine {
 public:
  TempMachine() {
    char pattern[] = "/tmp/mfc-test-XXXXXX";
    char* dir = ::mkdtemp(pattern);
    EXPECT_NE(dir, nullptr);
    root_ = dir;
    std::ofstream(root_ / "machine.ini") << "[machine]\nclock_rate = 1\n";
  }
  ~TempMachine() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

// Removes the shared machine once every test has run.
class MachineCleanup : public ::testing::Environment {
 public:
  explicit MachineCleanup(TempMachine* machine) : machine_(machine) {}
  void TearDown() override { delete machine_; }

 private:
  TempMachine* machine_;
};

inline TempMachine& shared_machine() {
  static TempMachine* m = [] {
    auto* t = new TempMachine;
    machine::set_root(t->root());
    ::testing::AddGlobalTestEnvironment(new MachineCleanup(t));
    return t;
  }();
  return *m;
}

// Takes every message waiting for this thread, WM_QUIT included.
inline void drain_queue() {
  MSG msg;
  for (int i = 0; i < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    if (msg.message != WM_QUIT) DispatchMessageA(&msg);
  }
}

// The text of a machine log channel.
inline std::string read_log(const char* channel) {
  std::ifstream in(shared_machine().root() / "log" / (std::string(channel) + ".log"));
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every test of the library runs in the shared machine with an empty queue.
class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shared_machine();
    drain_queue();
  }
  void TearDown() override {
    drain_queue();
    AfxUnlockTempMaps();
  }
};

}  // namespace mfc_test

// ---- dialog templates written in code ----

namespace mfc_test {

namespace res = user32::res;

inline res::DialogItem item(const char* cls, const char* text, uint16_t id, DWORD style, int16_t x, int16_t y,
                            int16_t cx, int16_t cy, std::vector<std::string> list = {}) {
  res::DialogItem i;
  i.class_name = cls;
  i.text.text = text;
  i.id = id;
  i.style = style | WS_CHILD | WS_VISIBLE;
  i.x = x;
  i.y = y;
  i.cx = cx;
  i.cy = cy;
  i.list = std::move(list);
  return i;
}

// A template's bytes, alive as long as the object.
class Template {
 public:
  Template(const char* title, std::vector<res::DialogItem> items,
           DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME) {
    res::Dialog d;
    d.style = style | DS_SETFONT;
    d.x = 10;
    d.y = 10;
    d.cx = 200;
    d.cy = 120;
    d.point_size = 8;
    d.face = "MS Sans Serif";
    d.title = title;
    d.items = std::move(items);
    bytes_ = res::encode(d);
  }
  LPCDLGTEMPLATE get() const { return reinterpret_cast<LPCDLGTEMPLATE>(bytes_.data()); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace mfc_test
