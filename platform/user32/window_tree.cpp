#include "window_tree.h"

#include <algorithm>
#include <cstring>

#include "machine.h"
#include "state.h"
#include "window_layer.h"

namespace user32::tree {

bool info(HWND hwnd, Info* out) {
  Lock lock;
  WindowRecord* w = find_window(hwnd);
  if (w == nullptr) return false;
  out->handle = w->handle;
  out->child = (w->flags & kWindowChild) != 0;
  out->parent = out->child ? w->parent : 0;
  out->owner = out->child ? 0 : w->owner;
  out->style = w->style;
  out->ex_style = w->ex_style;
  out->id = static_cast<uint32_t>(w->id);
  out->own_thread = owned_by_this_thread(*w);
  // The length is capped at the array's size, so a name that fills it without a terminator is not
  // read past its end.
  out->class_name.assign(w->class_name, strnlen(w->class_name, sizeof w->class_name));
  return true;
}

std::vector<uint32_t> children(uint32_t parent) {
  std::vector<std::pair<uint32_t, uint32_t>> found;  // z order, handle
  {
    Lock lock;
    if (find_window(parent) == nullptr) return {};
    for (const WindowRecord& w : table().windows)
      if (w.handle != 0 && (w.flags & kWindowChild) && w.parent == parent && !(w.flags & kWindowDestroying))
        found.emplace_back(w.z_order, w.handle);
  }
  // Sorted after the lock is released. Pairs compare by z order, then handle: (2,7), (1,9), (1,4)
  // gives 4, 9, 7.
  std::sort(found.begin(), found.end());
  std::vector<uint32_t> out;
  out.reserve(found.size());
  for (auto& [z, h] : found) out.push_back(h);
  return out;
}

uint32_t top_level(uint32_t hwnd) {
  Lock lock;
  WindowRecord* w = find_window(hwnd);
  WindowRecord* top = w ? layer::top_of(*w) : nullptr;
  return top ? top->handle : 0;
}

bool is_descendant(uint32_t hwnd, uint32_t ancestor) {
  if (hwnd == ancestor) return false;
  Lock lock;
  return is_self_or_descendant(hwnd, ancestor);
}

bool has_class(HWND hwnd, const char* name) {
  Lock lock;
  WindowRecord* w = find_window(hwnd);
  return w != nullptr && machine::iequals(w->class_name, name);
}

SIZE client_size(HWND hwnd) {
  Lock lock;
  WindowRecord* w = find_window(hwnd);
  if (w == nullptr) return SIZE{0, 0};
  return SIZE{w->client_rect.right - w->client_rect.left, w->client_rect.bottom - w->client_rect.top};
}

RECT rect_in_parent(HWND hwnd) {
  Lock lock;
  WindowRecord* w = find_window(hwnd);
  return w ? w->window_rect : RECT{0, 0, 0, 0};
}

}  // namespace user32::tree
