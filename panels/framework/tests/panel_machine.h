// The one machine of the framework's test program (a process's windows and
// registry belong to one machine); the system tests rewrite its settings
// before each start of the panel.
#pragma once

#include "machine.h"
#include "test_processes.h"

inline test_support::TempMachine& panel_machine() {
  static test_support::TempMachine machine("panel-framework");
  static bool set = (machine::set_root(machine.root()), true);
  (void)set;
  return machine;
}
