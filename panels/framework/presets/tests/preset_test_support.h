// What the preset tests share: a machine of their own for the registry, and a
// card and panel stand-in that the value strings are built from and applied to.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "machine.h"
#include "preset_panel.h"
#include "preset_store.h"
#include "test_processes.h"

namespace preset_test {

class StoreTest : public ::testing::Test {
 protected:
  StoreTest() : machine_("preset-test") { machine::set_root(machine_.root()); }

  presets::RegistryKey Type(const std::string& device, const std::string& type) {
    return presets::RegistryKey::Create(presets::TypeKeyPath(device, type));
  }
  // Fills a type key with entries named by `names` and valued by `values`.
  void Fill(const std::string& device, const std::string& type, const std::vector<std::string>& names,
            const std::vector<std::string>& values) {
    auto key = Type(device, type);
    for (size_t i = 0; i < names.size(); ++i) {
      key.WriteText(presets::PresetNameKey(static_cast<int>(i)), names[i]);
      key.WriteText(presets::PresetValueKey(static_cast<int>(i)), values[i]);
    }
    key.WriteCount(static_cast<int>(names.size()));
  }
  // Every entry of a type key as "name=value", with the count first.
  std::vector<std::string> Entries(const std::string& device, const std::string& type) {
    auto key = presets::RegistryKey::Open(presets::TypeKeyPath(device, type));
    std::vector<std::string> out;
    if (!key.is_open()) return out;
    int n = key.ReadCount().value_or(-1);
    out.push_back("n=" + std::to_string(n));
    for (int i = 0; i < n; ++i)
      out.push_back(key.ReadText(presets::PresetNameKey(i)).value_or("?") + "=" +
                    key.ReadText(presets::PresetValueKey(i)).value_or("?"));
    return out;
  }

  test_support::TempMachine machine_;
};

// A card and panel: controls and flags in maps, every write recorded.
class FakeTarget : public presets::PresetTarget, public presets::LinkQuery {
 public:
  bool GetControl(int id, int* value) override {
    auto it = controls.find(id);
    if (it == controls.end()) return false;
    *value = it->second;
    return true;
  }
  void SetControl(int id, int value) override {
    controls[id] = value;
    writes.push_back(id);
  }
  void ControlChanged(int id) override { told.push_back(id); }
  int GetState(int index) override { return states[index]; }
  void SetState(int index, int value) override {
    states[index] = value;
    told.push_back(-index - 1);
  }
  bool PairLinked(int pair) override { return linked.count(pair) > 0; }

  std::map<int, int> controls;
  std::map<int, int> states;
  std::vector<int> writes;
  std::vector<int> told;  // controls, and flags as -(index + 1)
  std::map<int, bool> linked;
};

}  // namespace preset_test
