/*
 * Keeps the ordered items behind a list and the three indexes that point into them: selection,
 * caret and top. Insertions go through `inserted` and deletions adjust the indexes in place, so
 * they keep their meaning as items shift. Sorting and searching share one case-insensitive
 * comparison. Nothing is drawn or notified here; callers act on the returned index or error code.
 */
#include "list_model.h"

#include <cctype>
#include <cstring>

#include "resource_templates.h"

namespace user32 {

namespace {

// Copies at most 65536 characters; callers check for null first.
std::string bounded(const char* text) { return std::string(text, strnlen(text, 1u << 16)); }

bool starts_with_ignoring_case(const std::string& s, const std::string& prefix) {
  if (prefix.size() > s.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

}  // namespace

int compare_item_text(const std::string& a, const std::string& b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    int x = std::tolower(static_cast<unsigned char>(a[i])), y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// A selection of -1 is below any index and stays. The caret moves only when strictly above, so the
// first item put into an empty list leaves it at 0.
void ListModel::inserted(int index) {
  if (selection >= index) ++selection;
  if (caret > index) ++caret;
}

int ListModel::add(const char* text) {
  if (text == nullptr) return kErr;
  if (count() >= kMaxItems) return kErrSpace;
  Item item{bounded(text)};
  int index = count();
  if (sorted) {
    // Binary search for the first item greater than the new one, so equal texts keep their order
    // of arrival.
    int lo = 0, hi = count();
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      if (compare_item_text(items_[static_cast<size_t>(mid)].text, item.text) <= 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    index = lo;
  }
  items_.insert(items_.begin() + index, std::move(item));
  inserted(index);
  return index;
}

int ListModel::insert(int index, const char* text) {
  if (text == nullptr) return kErr;
  if (index < -1 || index > count()) return kErr;
  if (count() >= kMaxItems) return kErrSpace;
  if (index == -1) index = count();
  items_.insert(items_.begin() + index, Item{bounded(text)});
  inserted(index);
  return index;
}

int ListModel::remove(int index) {
  if (!valid(index)) return kErr;
  items_.erase(items_.begin() + index);
  if (selection == index)
    selection = -1;
  else if (selection > index)
    --selection;
  // With three items and the caret on 2, removing item 2 leaves two, and the caret steps back to
  // 1.
  if (caret > index || caret >= count()) caret = caret > 0 ? caret - 1 : 0;
  if (top >= count()) top = count() > 0 ? count() - 1 : 0;
  return count();
}

void ListModel::clear() {
  items_.clear();
  selection = -1;
  top = 0;
  caret = 0;
}

int ListModel::find(int start, const char* text, bool exact) const {
  if (text == nullptr || count() == 0) return kErr;
  std::string want = bounded(text);
  // `start` itself is tried last. From the last item, `first` equals the count and the modulo
  // takes it to 0.
  int first = (start < 0 || start >= count()) ? 0 : start + 1;
  for (int k = 0; k < count(); ++k) {
    int i = (first + k) % count();
    const std::string& s = items_[static_cast<size_t>(i)].text;
    if (exact ? compare_item_text(s, want) == 0 : starts_with_ignoring_case(s, want)) return i;
  }
  return kErr;
}

}  // namespace user32
