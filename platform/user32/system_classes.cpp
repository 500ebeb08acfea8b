/*
 * Registers the built-in window classes once per process, then runs the functions components have
 * added. A function added before that point waits in a list; a later one is called at once. One
 * mutex guards both list and flag, so neither path misses or repeats an entry.
 */
#include "system_classes.h"

#include <windows.h>
#include <winuser.h>

#include <mutex>
#include <vector>

namespace user32 {

// Each control's file registers its class (dialog.cpp, button.cpp, ...).
void register_dialog_class();
void register_button_class();
void register_static_class();
void register_edit_class();
void register_listbox_class();
void register_combobox_class();
void register_scrollbar_class();
void register_menu_class();

namespace {

std::mutex& providers_mutex() {
  // Made on first call and never destroyed, so static initialisers and exit code can use it in any
  // order.
  static std::mutex* m = new std::mutex;
  return *m;
}
std::vector<void (*)()>& providers() {
  static auto* v = new std::vector<void (*)()>;
  return *v;
}
bool& registered() {
  static bool done = false;
  return done;
}

}  // namespace

void add_class_provider(void (*register_classes)()) {
  bool now = false;
  {
    std::lock_guard g(providers_mutex());
    providers().push_back(register_classes);
    now = registered();
  }
  if (now) register_classes();
}

void register_system_classes() {
  static std::once_flag once;
  std::call_once(once, [] {
    register_dialog_class();
    register_button_class();
    register_static_class();
    register_edit_class();
    register_listbox_class();
    register_combobox_class();
    register_scrollbar_class();
    register_menu_class();
    std::vector<void (*)()> list;
    {
      std::lock_guard g(providers_mutex());
      registered() = true;
      list = providers();
    }
    // Runs on a copy with the mutex released, so a provider may itself call add_class_provider.
    for (auto f : list) f();
  });
}

}  // namespace user32
