// The machine every test of a test program runs in (a process's window table
// and registry belong to one machine).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "machine.h"
#include "test_processes.h"

namespace test_support {

// A TempMachine named after `prefix`, made at the first call and set as the
// process's machine root, removed once every test has run.
inline TempMachine& shared_machine(const std::string& prefix) {
  class Cleanup : public ::testing::Environment {
   public:
    explicit Cleanup(TempMachine* machine) : machine_(machine) {}
    void TearDown() override { delete machine_; }

   private:
    TempMachine* machine_;
  };
  static TempMachine* m = [&] {
    auto* t = new TempMachine(prefix);
    machine::set_root(t->root());
    ::testing::AddGlobalTestEnvironment(new Cleanup(t));
    return t;
  }();
  return *m;
}

}  // namespace test_support
