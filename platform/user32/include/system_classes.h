// The window classes every process has without registering them: the dialog
// class and the standard controls, and those a component (the common
// controls) adds. They are registered in a process on its first window.
#pragma once

namespace user32 {

// Registers the classes of the system and of every provider, once per process.
void register_system_classes();

// A component's classes, registered with the system's. Safe to call from a
// static initialiser (it only records the function).
void add_class_provider(void (*register_classes)());

}  // namespace user32
