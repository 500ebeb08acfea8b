// The items of a list box or of a combo box's list: texts, item data, the
// selection, sorted insertion and the prefix searches, with the Windows
// results (index, or -1 for LB_ERR/CB_ERR, -2 for no room).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace user32 {

class ListModel {
 public:
  static constexpr int kErr = -1;
  static constexpr int kErrSpace = -2;
  static constexpr int kMaxItems = 100000;

  struct Item {
    std::string text;
    ULONG_PTR data = 0;
    bool selected = false;  // lists with several selections
  };

  bool sorted = false;

  int count() const { return static_cast<int>(items_.size()); }
  bool valid(int index) const { return index >= 0 && index < count(); }
  const Item& at(int index) const { return items_[static_cast<size_t>(index)]; }
  Item& at(int index) { return items_[static_cast<size_t>(index)]; }

  // Added at its sorted place (sorted lists) or at the end.
  int add(const char* text);
  // At `index` (-1: the end), never sorted.
  int insert(int index, const char* text);
  // The number of items left.
  int remove(int index);
  void clear();

  // The first item after `start` (-1: from the first) whose text begins with
  // `text` (or is it, with `exact`), ignoring case, wrapping round to `start`.
  int find(int start, const char* text, bool exact) const;

  // The single selection (-1: none); adjusted as items come and go.
  int selection = -1;
  int top = 0;    // the first item shown
  int caret = 0;  // the item with the focus rectangle

 private:
  std::vector<Item> items_;
  void inserted(int index);
};

// Case-insensitive comparison of item texts, as sorted lists order them.
int compare_item_text(const std::string& a, const std::string& b);

}  // namespace user32
