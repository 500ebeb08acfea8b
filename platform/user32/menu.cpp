// Menu objects: creating and destroying them, their items, states and texts.
// Menus belong to the process that makes them; a handle names a slot and its
// generation, so a destroyed menu's handle never reaches a newer menu.
#include "menu.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "handles.h"
#include "resource_templates.h"
#include "window_tree.h"

namespace user32::menus {
namespace {

// Keeps the process's menus in a table of slots and carries out the Windows menu calls on them.
// Exported calls take lock(), turn the handle into a Menu through find or locate, and then work
// with the helpers, which expect the lock to be held. Pop-ups are linked by handle, not by
// pointer, so a link to a destroyed menu simply fails in find. Two maps tie windows to their menu
// and system menu, and are cleaned when the window or the menu goes. A Place or Item reference
// must not be used after the lock is released or its item list changes.
constexpr uint32_t kHandleBase = 0x20000000u;
// The low 16 bits of a handle hold the slot index plus 1, so they run from 1 to 0xFFFF and 0 is
// left to mean no slot.
constexpr uint32_t kMaxSlots = 0xFFFF;
// Thirteen bits, 16 to 28, just below the three bits that mark a menu handle. The same value
// serves as the mask when find takes a handle apart.
constexpr uint32_t kMaxGeneration = 0x1FFF;
constexpr size_t kMaxItems = 4096;  // per menu
constexpr int kMaxDepth = 32;       // pop-ups within pop-ups, for the searches

// The generation outlives the menu: a free slot has a null `menu` but keeps its number, from which
// the next handle is made.
struct Slot {
  uint32_t generation = 0;
  std::unique_ptr<Menu> menu;
};

// `free` holds the indices of empty slots and is used as a stack, so the slot freed last is reused
// first. Both maps are guarded by lock(), as the slots are.
struct Table {
  std::vector<Slot> slots;
  std::vector<uint32_t> free;
  std::unordered_map<uint32_t, HMENU> window_menus;  // by window handle
  std::unordered_map<uint32_t, HMENU> system_menus;
};

// Allocated once and not deleted, so no destructor takes the table away from code that still runs
// while the process exits.
Table& table() {
  static Table* t = new Table;
  return *t;
}

uint32_t value_of(HMENU h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)); }

HMENU make(bool popup) {
  Table& t = table();
  uint32_t slot;
  if (!t.free.empty()) {
    slot = t.free.back();
    t.free.pop_back();
  } else {
    if (t.slots.size() >= kMaxSlots) return k32::fail(ERROR_NOT_ENOUGH_MEMORY, HMENU(nullptr));
    // Growing the vector may move the slots, but each Menu is allocated on its own, so Menu
    // pointers held by callers stay good.
    t.slots.emplace_back();
    slot = static_cast<uint32_t>(t.slots.size() - 1);
  }
  Slot& s = t.slots[slot];
  // Counts from 1 to 0x1FFF and starts again at 1: 0 becomes 1, 5 becomes 6, 0x1FFF becomes 0 + 1.
  // A live menu therefore has no generation 0.
  s.generation = s.generation % kMaxGeneration + 1;
  s.menu = std::make_unique<Menu>();
  s.menu->popup = popup;
  // The first menu in the first slot gets 0x20000000 | 0x10000 | 1 = 0x20010001.
  return reinterpret_cast<HMENU>(static_cast<uintptr_t>(kHandleBase | (s.generation << 16) | (slot + 1)));
}

void destroy(HMENU h, int depth) {
  Menu* m = find(h);
  if (m == nullptr) return;
  // The items are taken out and the slot is freed before the pop-ups are visited. Should a pop-up
  // lead back to this menu, or appear twice, find no longer knows its handle and the recursion
  // stops there.
  std::vector<Item> items = std::move(m->items);
  uint32_t v = value_of(h);
  uint32_t slot = (v & 0xFFFF) - 1;
  table().slots[slot].menu.reset();
  table().free.push_back(slot);
  if (depth >= kMaxDepth) return;
  for (Item& item : items)
    if (item.submenu) destroy(item.submenu, depth + 1);
}

// Searches depth first in item order, so a match inside an earlier pop-up wins over a later item
// of this menu. `out` names the menu that really holds the item, which may be a nested one, and is
// left untouched when nothing matches.
bool locate_by_command(HMENU h, UINT id, int depth, Place* out) {
  Menu* m = find(h);
  if (m == nullptr || depth > kMaxDepth) return false;
  for (size_t i = 0; i < m->items.size(); ++i) {
    Item& item = m->items[i];
    if (item.submenu) {
      if (locate_by_command(item.submenu, id, depth + 1, out)) return true;
      // A pop-up whose own id matches counts when nothing inside it does.
      if (item.id == id && id != 0) {
        *out = Place{m, h, i};
        return true;
      }
    } else if (item.id == id && !item.is_separator()) {
      *out = Place{m, h, i};
      return true;
    }
  }
  return false;
}

// The item `flags` and the id/text of the legacy calls describe.
bool item_from_flags(UINT flags, UINT_PTR id_or_popup, LPCSTR text, Item* item) {
  // Only type bits pass; MF_POPUP, MF_BYPOSITION and the like share the same argument but are not
  // part of an item's type.
  item->type = flags & (MFT_BITMAP | MFT_OWNERDRAW | MFT_SEPARATOR | MFT_MENUBARBREAK | MFT_MENUBREAK |
                        MFT_RADIOCHECK | MFT_RIGHTJUSTIFY);
  item->state = flags & (MFS_GRAYED | MFS_CHECKED | MFS_HILITE | MFS_DEFAULT);
  if (flags & MF_POPUP) {
    HMENU sub = reinterpret_cast<HMENU>(id_or_popup);
    // The pop-up must exist already. Attaching it marks it as a pop-up even if it came from
    // CreateMenu, and the low 32 bits of its handle become the item's id.
    Menu* m = find(sub);
    if (m == nullptr) return k32::fail(ERROR_INVALID_MENU_HANDLE, false);
    m->popup = true;
    item->submenu = sub;
    item->id = static_cast<UINT>(id_or_popup);
  } else {
    item->id = static_cast<UINT>(id_or_popup);
  }
  // The last argument of the legacy calls has three meanings: a bitmap handle, the program's data
  // for an owner-drawn item, or a string. Reading it as a string is right only in the third case.
  if (item->type & MFT_BITMAP) {
    item->bitmap = reinterpret_cast<HBITMAP>(const_cast<char*>(text));
  } else if (item->type & MFT_OWNERDRAW) {
    item->data = reinterpret_cast<ULONG_PTR>(text);
  } else if (!(item->type & MFT_SEPARATOR)) {
    // An item with neither text nor another kind of content becomes a separator.
    if (text == nullptr)
      item->type |= MFT_SEPARATOR;
    else
      item->text.assign(text, strnlen(text, res::kMaxString));
  }
  // Also reached when missing text has just made the item a separator; it then loses a pop-up set
  // above.
  if (item->type & MFT_SEPARATOR) {
    item->text.clear();
    item->submenu = nullptr;
  }
  return true;
}

// Whether `sub` is `menu` or holds it, so that making it a pop-up of `menu`
// would make a loop.
bool contains(HMENU sub, HMENU menu, int depth) {
  // The menu itself counts as held, so attaching a menu to itself is refused too.
  if (sub == menu) return true;
  Menu* m = find(sub);
  if (m == nullptr || depth > kMaxDepth) return false;
  for (const Item& item : m->items)
    if (item.submenu && contains(item.submenu, menu, depth + 1)) return true;
  return false;
}

// With `by_position` false, `position` is a command id, and the new item goes in front of the item
// that has it, in whichever menu that is.
BOOL insert(HMENU h, UINT position, bool by_position, Item item) {
  Menu* m = find(h);
  if (m == nullptr) return k32::fail(ERROR_INVALID_MENU_HANDLE, FALSE);
  if (item.submenu && contains(item.submenu, h, 0)) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  Menu* target = m;
  size_t index;
  if (by_position) {
    // Any position past the end means the end; AppendMenuA relies on this by passing -1, the
    // largest UINT.
    index = position >= m->items.size() ? m->items.size() : position;
  } else {
    Place p;
    if (position == static_cast<UINT>(-1) || !locate_by_command(h, position, 0, &p)) {
      // Windows appends when the command is not there.
      index = m->items.size();
    } else {
      target = p.menu;
      index = p.index;
    }
  }
  // Checked on the menu that receives the item, which can be a pop-up below `h`.
  if (target->items.size() >= kMaxItems) return k32::fail(ERROR_NOT_ENOUGH_MEMORY, FALSE);
  target->items.insert(target->items.begin() + static_cast<ptrdiff_t>(index), std::move(item));
  return TRUE;
}

// `destroy_popup` is the whole difference between DeleteMenu and RemoveMenu: the first frees an
// attached pop-up with all it holds, the second only detaches it. A failing locate has already set
// the last error.
BOOL remove(HMENU h, UINT position, UINT flags, bool destroy_popup) {
  Place p;
  if (!locate(h, position, flags & MF_BYPOSITION, &p)) return FALSE;
  // Read before the erase, after which this index names the next item or none.
  HMENU sub = p.menu->items[p.index].submenu;
  p.menu->items.erase(p.menu->items.begin() + static_cast<ptrdiff_t>(p.index));
  if (destroy_popup && sub) destroy(sub, 0);
  return TRUE;
}

// Fills `h` from decoded template items, recursing for each pop-up until kMaxDepth; a pop-up at
// that depth is made but left empty.
void build(HMENU h, const std::vector<res::MenuItem>& items, int depth) {
  for (const res::MenuItem& r : items) {
    Item item;
    item.type = r.flags & (MFT_SEPARATOR | MFT_MENUBARBREAK | MFT_MENUBREAK | MFT_RIGHTJUSTIFY | MFT_RADIOCHECK);
    item.state = r.flags & (MFS_GRAYED | MFS_CHECKED | MFS_DEFAULT);
    item.id = r.id;
    // In a template an entry without text is a separator, unless it opens a pop-up; for those the
    // separator bit is cleared again below.
    if (r.text.empty() && !(r.flags & MF_POPUP)) item.type |= MFT_SEPARATOR;
    if (!item.is_separator()) item.text = r.text;
    if (r.flags & MF_POPUP) {
      item.type &= ~static_cast<UINT>(MFT_SEPARATOR);
      item.submenu = make(true);
      if (item.submenu && depth < kMaxDepth) build(item.submenu, r.children, depth + 1);
    }
    if (Menu* m = find(h); m && m->items.size() < kMaxItems) m->items.push_back(std::move(item));
  }
}

}  // namespace

// The mutex is not recursive. Code that holds it must not call items_of, window_menu, make_menu,
// existing_system_menu or an exported menu function, since each of them locks it again and would
// block. find, locate and the map accessors take no lock and expect the caller to hold it.
std::mutex& lock() {
  static std::mutex* m = new std::mutex;
  return *m;
}

// Gives nullptr, without setting an error, for a handle that is not a live menu. The generation
// catches reuse: once 0x20010001 is destroyed, the next menu in that slot is 0x20020001, and the
// old handle's 1 no longer equals the slot's 2. The pointer is good only while the lock is held
// and the menu exists.
Menu* find(HMENU h) {
  uint32_t v = value_of(h);
  if ((v & 0xE0000000u) != kHandleBase) return nullptr;
  uint32_t slot = (v & 0xFFFF);
  uint32_t generation = (v >> 16) & kMaxGeneration;
  Table& t = table();
  if (slot == 0 || slot > t.slots.size()) return nullptr;
  Slot& s = t.slots[slot - 1];
  if (s.generation != generation || !s.menu) return nullptr;
  return s.menu.get();
}

// A position counts only the items of `h` itself, while a command id is looked for in its pop-ups
// too. Each failure sets its own last error, so callers just return their failure value.
bool locate(HMENU h, UINT item, bool by_position, Place* out) {
  Menu* m = find(h);
  if (m == nullptr) return k32::fail(ERROR_INVALID_MENU_HANDLE, false);
  if (by_position) {
    if (item >= m->items.size()) return k32::fail(ERROR_MENU_ITEM_NOT_FOUND, false);
    *out = Place{m, h, item};
    return true;
  }
  if (!locate_by_command(h, item, 0, out)) return k32::fail(ERROR_MENU_ITEM_NOT_FOUND, false);
  return true;
}

// Returns a copy, so the caller can go through the items without the lock; later changes to the
// menu do not show in it. A bad handle gives an empty list, just as an empty menu does.
std::vector<Item> items_of(HMENU h) {
  std::lock_guard g(lock());
  Menu* m = find(h);
  return m ? m->items : std::vector<Item>{};
}

HMENU window_menu(uint32_t hwnd) {
  std::lock_guard g(lock());
  auto it = table().window_menus.find(hwnd);
  return it == table().window_menus.end() ? nullptr : it->second;
}

void window_created(uint32_t hwnd, HMENU menu, const char* class_menu_name, HINSTANCE instance, bool child) {
  // For a child window the menu argument of window creation is the control's id, not a menu.
  if (child) return;
  // A menu given at creation wins over the class's. The load comes before the lock is taken,
  // because making a menu needs the same mutex.
  if (menu == nullptr && class_menu_name != nullptr) menu = LoadMenuA(instance, class_menu_name);
  if (menu == nullptr) return;
  std::lock_guard g(lock());
  // A handle that names no live menu is not recorded, so the window simply has none.
  if (find(menu)) table().window_menus[hwnd] = menu;
}

void window_destroyed(uint32_t hwnd) {
  std::lock_guard g(lock());
  Table& t = table();
  // A window owns both its menu bar and its system menu, so both go with it. destroy ignores a
  // handle that is already dead.
  for (auto* map : {&t.window_menus, &t.system_menus}) {
    auto it = map->find(hwnd);
    if (it == map->end()) continue;
    destroy(it->second, 0);
    map->erase(it);
  }
}

// Finds the item whose text marks `ch` with an ampersand, ignoring case, or returns -1. It works
// on a copy of the items, so the caller must not hold the lock.
int find_mnemonic(HMENU h, char ch, int start) {
  std::vector<Item> items = items_of(h);
  int n = static_cast<int>(items.size());
  if (n == 0) return -1;
  char want = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  for (int k = 0; k < n; ++k) {
    // Tries each item once, beginning with `start` itself and wrapping round: with four items and
    // start 2 the order is 2, 3, 0, 1. A negative start counts as 0.
    int i = ((start < 0 ? 0 : start) + k) % n;
    const std::string& text = items[i].text;
    // The bound leaves room for text[p + 1], so an ampersand at the very end marks nothing.
    for (size_t p = 0; p + 1 < text.size(); ++p) {
      if (text[p] != '&') continue;
      // A doubled ampersand is a literal one and both are skipped: in "R&&D &Go" the mnemonic is
      // g.
      if (text[p + 1] == '&') {
        ++p;
        continue;
      }
      // Only the first single ampersand counts; if its letter differs, the search goes on with the
      // next item. The cast is needed because tolower is undefined for negative char values.
      if (std::tolower(static_cast<unsigned char>(text[p + 1])) == want) return i;
      break;
    }
  }
  return -1;
}

// Used by the system menu code (menu_window.cpp).
HMENU make_menu(bool popup) {
  std::lock_guard g(lock());
  return make(popup);
}

// Hands out the table's own map without locking: hold lock() for as long as the reference or an
// iterator is in use.
std::unordered_map<uint32_t, HMENU>& system_menu_map() { return table().system_menus; }

HMENU existing_system_menu(uint32_t hwnd) {
  std::lock_guard g(lock());
  auto it = system_menu_map().find(hwnd);
  // An entry alone is not enough; its menu must still be alive, or the answer is nullptr.
  return it != system_menu_map().end() && find(it->second) ? it->second : nullptr;
}
std::unordered_map<uint32_t, HMENU>& window_menu_map() { return table().window_menus; }

}  // namespace user32::menus

using namespace user32;
using namespace user32::menus;

extern "C" {

HMENU WINAPI CreateMenu(void) {
  std::lock_guard g(lock());
  return make(false);
}

HMENU WINAPI CreatePopupMenu(void) {
  std::lock_guard g(lock());
  return make(true);
}

BOOL WINAPI DestroyMenu(HMENU hMenu) {
  std::lock_guard g(lock());
  // Checked here because destroy passes over a dead handle silently, and the caller is owed an
  // error.
  if (find(hMenu) == nullptr) return k32::fail(ERROR_INVALID_MENU_HANDLE, FALSE);
  destroy(hMenu, 0);
  // A window whose menu this was has none now.
  for (auto* map : {&window_menu_map(), &system_menu_map()})
    for (auto it = map->begin(); it != map->end();) it = it->second == hMenu ? map->erase(it) : std::next(it);
  return TRUE;
}

BOOL WINAPI IsMenu(HMENU hMenu) {
  std::lock_guard g(lock());
  return find(hMenu) != nullptr;
}

HMENU WINAPI LoadMenuIndirectA(const MENUTEMPLATEA* lpMenuTemplate) {
  // A size of 0 means the template could not be measured and skips the decoding. Decoding touches
  // only local data, so the lock is taken just for building the menu.
  size_t size = res::template_size(lpMenuTemplate);
  std::string error;
  auto items = size ? res::decode_menu(lpMenuTemplate, size, &error) : std::nullopt;
  if (!items) return k32::fail(ERROR_INVALID_PARAMETER, HMENU(nullptr));
  std::lock_guard g(lock());
  // The outermost menu is made as a menu bar; build makes the ones inside it as pop-ups.
  HMENU h = make(false);
  if (h) build(h, *items, 0);
  return h;
}

BOOL WINAPI AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
  std::lock_guard g(lock());
  // Comes before item_from_flags, which already marks the new pop-up as one; a bad target menu
  // must not have that effect.
  if (find(hMenu) == nullptr) return k32::fail(ERROR_INVALID_MENU_HANDLE, FALSE);
  Item item;
  if (!item_from_flags(uFlags, uIDNewItem, lpNewItem, &item)) return FALSE;
  return insert(hMenu, static_cast<UINT>(-1), true, std::move(item));
}

BOOL WINAPI InsertMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
  std::lock_guard g(lock());
  if (find(hMenu) == nullptr) return k32::fail(ERROR_INVALID_MENU_HANDLE, FALSE);
  Item item;
  if (!item_from_flags(uFlags, uIDNewItem, lpNewItem, &item)) return FALSE;
  return insert(hMenu, uPosition, (uFlags & MF_BYPOSITION) != 0, std::move(item));
}

// The item is replaced as a whole: its state comes from the flags, so a
// check mark or grey that is not asked for again is gone.
BOOL WINAPI ModifyMenuA(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
  std::lock_guard g(lock());
  Place p;
  if (!locate(hMnu, uPosition, uFlags & MF_BYPOSITION, &p)) return FALSE;
  Item item;
  // The new item is complete before the old one is touched, so a bad pop-up handle leaves the old
  // item in place.
  if (!item_from_flags(uFlags, uIDNewItem, lpNewItem, &item)) return FALSE;
  Item& old = p.menu->items[p.index];
  // Tested against the menu that really holds the item, which can be a pop-up below `hMnu` when
  // the item was found by command.
  if (item.submenu && contains(item.submenu, p.handle, 0)) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  // The replaced item's pop-up is destroyed with it, unless the same pop-up is being set again.
  if (old.submenu && old.submenu != item.submenu) destroy(old.submenu, 0);
  p.menu = find(p.handle);  // still there: destroying a pop-up never frees its parent
  p.menu->items[p.index] = std::move(item);
  return TRUE;
}

BOOL WINAPI DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
  std::lock_guard g(lock());
  return remove(hMenu, uPosition, uFlags, true);
}

// The detached pop-up lives on, so the caller must attach it elsewhere or destroy it.
BOOL WINAPI RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
  std::lock_guard g(lock());
  return remove(hMenu, uPosition, uFlags, false);
}

DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck) {
  std::lock_guard g(lock());
  Place p;
  if (!locate(hMenu, uIDCheckItem, uCheck & MF_BYPOSITION, &p)) return static_cast<DWORD>(-1);
  Item& item = p.menu->items[p.index];
  // The answer is the state before the change, 0 or MF_CHECKED; -1 is kept for "no such item".
  DWORD old = item.state & MF_CHECKED;
  if (uCheck & MF_CHECKED)
    item.state |= MF_CHECKED;
  else
    item.state &= ~static_cast<UINT>(MF_CHECKED);
  return old;
}

BOOL WINAPI CheckMenuRadioItem(HMENU hmenu, UINT first, UINT last, UINT check, UINT flags) {
  std::lock_guard g(lock());
  Place p;
  if (!locate(hmenu, first, flags & MF_BYPOSITION, &p)) return FALSE;
  Menu* m = p.menu;
  size_t from = p.index, to;
  if (flags & MF_BYPOSITION) {
    // Positions must come in order, with `check` between them. Both ends belong to the group, so
    // the loop below includes `to`.
    if (last >= m->items.size() || last < first || check < first || check > last)
      return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
    to = last;
  } else {
    Place q;
    // A command search also enters pop-ups, so the two ends could turn up in different menus; the
    // range makes sense only within one.
    if (!locate(hmenu, last, false, &q) || q.menu != m) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
    to = q.index;
    // Ids say nothing about the order of the items, so ends found the wrong way round are swapped.
    if (to < from) std::swap(from, to);
  }
  bool found = false;
  for (size_t i = from; i <= to; ++i) {
    Item& item = m->items[i];
    if (item.is_separator()) continue;
    bool mine = (flags & MF_BYPOSITION) ? i == check : item.id == check;
    if (mine) {
      item.state |= MFS_CHECKED;
      // The bullet style is added to the chosen item only; those that lose their check keep the
      // type they had.
      item.type |= MFT_RADIOCHECK;
      found = true;
    } else {
      item.state &= ~static_cast<UINT>(MFS_CHECKED);
    }
  }
  return found ? TRUE : k32::fail(ERROR_MENU_ITEM_NOT_FOUND, FALSE);
}

BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
  UINT old;
  uint32_t close_box_of = 0;  // the window whose close box changes with its system menu's Close
  {
    // The block ends before RedrawWindow is called. Redrawing a frame can run code that calls menu
    // functions, and those would block on the mutex if it were still held.
    std::lock_guard g(lock());
    Place p;
    if (!locate(hMenu, uIDEnableItem, uEnable & MF_BYPOSITION, &p)) return -1;
    Item& item = p.menu->items[p.index];
    old = item.state & (MF_GRAYED | MF_DISABLED);
    UINT now = uEnable & (MF_GRAYED | MF_DISABLED);
    item.state = (item.state & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) | now;
    // Only a real change to Close in a system menu asks for a repaint; setting the state it
    // already has costs nothing.
    if (p.menu->system && item.id == SC_CLOSE && old != now)
      for (auto& [window, menu] : system_menu_map())
        if (menu == hMenu) close_box_of = window;
  }
  if (close_box_of) RedrawWindow(tree::hwnd_of(close_box_of), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
  return static_cast<BOOL>(old);
}

UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
  std::lock_guard g(lock());
  Place p;
  if (!locate(hMenu, uId, uFlags & MF_BYPOSITION, &p)) return static_cast<UINT>(-1);
  const Item& item = p.menu->items[p.index];
  UINT flags = item.type | item.state;
  if (item.submenu) {
    Menu* sub = find(item.submenu);
    UINT count = sub ? static_cast<UINT>(sub->items.size()) : 0;
    // For a pop-up the low byte holds the flags and the next byte the number of items: an enabled
    // pop-up with 3 items gives 0x300 | 0x10 = 0x310. The count is cut to 8 bits, and flags above
    // 0xFF are left out.
    return ((count & 0xFF) << 8) | ((flags | MF_POPUP) & 0xFF);
  }
  return flags;
}

int WINAPI GetMenuItemCount(HMENU hMenu) {
  std::lock_guard g(lock());
  Menu* m = find(hMenu);
  if (m == nullptr) return k32::fail(ERROR_INVALID_MENU_HANDLE, -1);
  return static_cast<int>(m->items.size());
}

UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos) {
  std::lock_guard g(lock());
  Menu* m = find(hMenu);
  if (m == nullptr || nPos < 0 || static_cast<size_t>(nPos) >= m->items.size()) return static_cast<UINT>(-1);
  const Item& item = m->items[static_cast<size_t>(nPos)];
  // A pop-up item does have a stored id, but this call answers -1 for it, the same as for a
  // position out of range.
  return item.submenu ? static_cast<UINT>(-1) : item.id;
}

HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos) {
  std::lock_guard g(lock());
  Menu* m = find(hMenu);
  if (m == nullptr || nPos < 0 || static_cast<size_t>(nPos) >= m->items.size()) return nullptr;
  return m->items[static_cast<size_t>(nPos)].submenu;
}

int WINAPI GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags) {
  std::lock_guard g(lock());
  Place p;
  // Done before the search, so a caller that ignores the result finds an empty string after a
  // failure.
  if (lpString && cchMax > 0) lpString[0] = 0;
  if (!locate(hMenu, uIDItem, flags & MF_BYPOSITION, &p)) return 0;
  const Item& item = p.menu->items[p.index];
  if (item.type & (MFT_BITMAP | MFT_OWNERDRAW | MFT_SEPARATOR)) return 0;
  // Without a buffer the full length is returned, not counting the closing zero.
  if (lpString == nullptr || cchMax <= 0) return static_cast<int>(item.text.size());
  // One place is kept for the closing zero: "Open" with cchMax 4 is stored as "Ope" and the result
  // is 3.
  size_t n = std::min(item.text.size(), static_cast<size_t>(cchMax - 1));
  std::memcpy(lpString, item.text.data(), n);
  lpString[n] = 0;
  return static_cast<int>(n);
}

BOOL WINAPI GetMenuItemInfoA(HMENU hmenu, UINT item, BOOL fByPosition, LPMENUITEMINFOA mii) {
  // Accepts the shorter form of the structure that ends before hbmpItem. That field is therefore
  // written further down only if cbSize covers it.
  if (mii == nullptr || mii->cbSize < offsetof(MENUITEMINFOA, hbmpItem))
    return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  std::lock_guard g(lock());
  Place p;
  if (!locate(hmenu, item, fByPosition, &p)) return FALSE;
  const Item& it = p.menu->items[p.index];
  if (mii->fMask & (MIIM_TYPE | MIIM_FTYPE)) mii->fType = it.type;
  if (mii->fMask & MIIM_STATE) mii->fState = it.state;
  if (mii->fMask & MIIM_ID) mii->wID = it.id;
  if (mii->fMask & MIIM_SUBMENU) mii->hSubMenu = it.submenu;
  if (mii->fMask & MIIM_CHECKMARKS) {
    mii->hbmpChecked = it.checked;
    mii->hbmpUnchecked = it.unchecked;
  }
  if (mii->fMask & MIIM_DATA) mii->dwItemData = it.data;
  if ((mii->fMask & MIIM_BITMAP) && mii->cbSize >= sizeof(MENUITEMINFOA)) mii->hbmpItem = it.bitmap;
  // MIIM_STRING asks for the text whatever the type; the older MIIM_TYPE asks for it only if the
  // item's content is text.
  bool wants_text = (mii->fMask & MIIM_STRING) || ((mii->fMask & MIIM_TYPE) && !(it.type & (MFT_BITMAP | MFT_SEPARATOR | MFT_OWNERDRAW)));
  if (wants_text) {
    // On entry `cch` is the buffer's size, on return the number of characters copied. Without a
    // buffer it becomes the full length, so a caller can ask first and then allocate one more than
    // that.
    if (mii->dwTypeData && mii->cch > 0) {
      size_t n = std::min(it.text.size(), static_cast<size_t>(mii->cch - 1));
      std::memcpy(mii->dwTypeData, it.text.data(), n);
      mii->dwTypeData[n] = 0;
      mii->cch = static_cast<UINT>(n);
    } else {
      mii->cch = static_cast<UINT>(it.text.size());
    }
  } else if (mii->fMask & MIIM_TYPE) {
    // MIIM_TYPE uses dwTypeData for whatever the type calls for, so a bitmap item returns its
    // handle there and not a string.
    if (it.type & MFT_BITMAP) mii->dwTypeData = reinterpret_cast<LPSTR>(it.bitmap);
    mii->cch = 0;
  }
  return TRUE;
}

namespace {

// Applies the fields a MENUITEMINFOA names to `it` (lock held).
BOOL apply_info(Item& it, LPCMENUITEMINFOA mii, HMENU owner) {
  // Both callers pass an item that is not in a menu yet, so a failure here leaves the menu as it
  // was. A null hSubMenu detaches the pop-up; any other must be alive and must not hold `owner`.
  if (mii->fMask & MIIM_SUBMENU) {
    if (mii->hSubMenu != nullptr) {
      Menu* sub = find(mii->hSubMenu);
      if (sub == nullptr) return k32::fail(ERROR_INVALID_MENU_HANDLE, FALSE);
      if (owner && contains(mii->hSubMenu, owner, 0)) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
      sub->popup = true;
    }
    it.submenu = mii->hSubMenu;
  }
  // The old flag sets the type and the content together, and the type decides how dwTypeData is
  // read.
  if (mii->fMask & MIIM_TYPE) {
    it.type = mii->fType;
    if (it.type & MFT_BITMAP)
      it.bitmap = reinterpret_cast<HBITMAP>(mii->dwTypeData);
    else if (!(it.type & (MFT_SEPARATOR | MFT_OWNERDRAW)))
      it.text = mii->dwTypeData ? std::string(mii->dwTypeData, strnlen(mii->dwTypeData, res::kMaxString)) : "";
  }
  // The newer flag changes the type alone. The bitmap bit is kept as it was, since this flag
  // brings no new content with it.
  if (mii->fMask & MIIM_FTYPE) it.type = (it.type & MFT_BITMAP) | (mii->fType & ~static_cast<UINT>(MFT_BITMAP));
  if (mii->fMask & MIIM_STRING)
    it.text = mii->dwTypeData ? std::string(mii->dwTypeData, strnlen(mii->dwTypeData, res::kMaxString)) : "";
  if (mii->fMask & MIIM_STATE) it.state = mii->fState & (MFS_GRAYED | MFS_CHECKED | MFS_HILITE | MFS_DEFAULT);
  if (mii->fMask & MIIM_ID) it.id = mii->wID;
  if (mii->fMask & MIIM_CHECKMARKS) {
    it.checked = mii->hbmpChecked;
    it.unchecked = mii->hbmpUnchecked;
  }
  if (mii->fMask & MIIM_DATA) it.data = mii->dwItemData;
  if ((mii->fMask & MIIM_BITMAP) && mii->cbSize >= sizeof(MENUITEMINFOA)) it.bitmap = mii->hbmpItem;
  // Comes last, because both the type and the text may have been set by any of the steps above.
  if (it.type & MFT_SEPARATOR) it.text.clear();
  return TRUE;
}

bool info_size_ok(LPCMENUITEMINFOA mii) { return mii != nullptr && mii->cbSize >= offsetof(MENUITEMINFOA, hbmpItem); }

}  // namespace

BOOL WINAPI SetMenuItemInfoA(HMENU hmenu, UINT item, BOOL fByPosition, LPCMENUITEMINFOA mii) {
  if (!info_size_ok(mii)) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  std::lock_guard g(lock());
  Place p;
  if (!locate(hmenu, item, fByPosition, &p)) return FALSE;
  // Works on a copy and stores it only once every field has been accepted, so a refused call
  // changes nothing in the item.
  Item changed = p.menu->items[p.index];
  HMENU old_sub = changed.submenu;
  if (!apply_info(changed, mii, p.handle)) return FALSE;
  p.menu->items[p.index] = std::move(changed);
  (void)old_sub;  // a replaced pop-up stays the caller's, as Windows leaves it
  return TRUE;
}

BOOL WINAPI InsertMenuItemA(HMENU hmenu, UINT item, BOOL fByPosition, LPCMENUITEMINFOA mii) {
  if (!info_size_ok(mii)) return k32::fail(ERROR_INVALID_PARAMETER, FALSE);
  std::lock_guard g(lock());
  if (find(hmenu) == nullptr) return k32::fail(ERROR_INVALID_MENU_HANDLE, FALSE);
  // Starts from a fresh item: fields that fMask does not name keep their defaults.
  Item it;
  if (!apply_info(it, mii, hmenu)) return FALSE;
  return insert(hmenu, item, fByPosition != FALSE, std::move(it));
}

BOOL WINAPI SetMenuDefaultItem(HMENU hMenu, UINT uItem, UINT fByPos) {
  std::lock_guard g(lock());
  Menu* m = find(hMenu);
  if (m == nullptr) return k32::fail(ERROR_INVALID_MENU_HANDLE, FALSE);
  // A menu has at most one default item, so the old mark goes first; -1 then stops here and leaves
  // the menu without one.
  for (Item& it : m->items) it.state &= ~static_cast<UINT>(MFS_DEFAULT);
  if (uItem == static_cast<UINT>(-1)) return TRUE;
  for (size_t i = 0; i < m->items.size(); ++i) {
    Item& it = m->items[i];
    // Looks only at this menu's own items, not into pop-ups. By command, an item that opens a
    // pop-up is passed over; by position it can be chosen.
    if (fByPos ? i == uItem : (it.id == uItem && !it.submenu)) {
      it.state |= MFS_DEFAULT;
      return TRUE;
    }
  }
  return k32::fail(ERROR_MENU_ITEM_NOT_FOUND, FALSE);
}

UINT WINAPI GetMenuDefaultItem(HMENU hMenu, UINT fByPos, UINT gmdiFlags) {
  std::lock_guard g(lock());
  Menu* m = find(hMenu);
  if (m == nullptr) return k32::fail(ERROR_INVALID_MENU_HANDLE, static_cast<UINT>(-1));
  for (size_t i = 0; i < m->items.size(); ++i) {
    const Item& it = m->items[i];
    if (!(it.state & MFS_DEFAULT)) continue;
    // A greyed default counts as none unless the caller asks for disabled items too; the search
    // does not go on to another item.
    if ((it.state & MFS_GRAYED) && !(gmdiFlags & 1 /* GMDI_USEDISABLED */)) return static_cast<UINT>(-1);
    return fByPos ? static_cast<UINT>(i) : it.id;
  }
  return static_cast<UINT>(-1);
}

}  // extern "C"
