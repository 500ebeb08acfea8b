// The rectangle and point helpers of the window manager.
#include <windows.h>
#include <winuser.h>

#include <algorithm>

namespace {

// Inverted rectangles count as empty too, not just those of zero width or height.
bool empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

extern "C" {

BOOL WINAPI SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom) {
  if (lprc == nullptr) return FALSE;
  *lprc = RECT{xLeft, yTop, xRight, yBottom};
  return TRUE;
}

BOOL WINAPI SetRectEmpty(LPRECT lprc) { return SetRect(lprc, 0, 0, 0, 0); }

BOOL WINAPI CopyRect(LPRECT lprcDst, const RECT* lprcSrc) {
  if (lprcDst == nullptr || lprcSrc == nullptr) return FALSE;
  *lprcDst = *lprcSrc;
  return TRUE;
}

BOOL WINAPI InflateRect(LPRECT lprc, int dx, int dy) {
  if (lprc == nullptr) return FALSE;
  // Negative amounts shrink, and the result is not normalized: 10 to 20 with dx -6 becomes 16 to
  // 14, which the helpers here treat as empty.
  lprc->left -= dx;
  lprc->top -= dy;
  lprc->right += dx;
  lprc->bottom += dy;
  return TRUE;
}

BOOL WINAPI OffsetRect(LPRECT lprc, int dx, int dy) {
  if (lprc == nullptr) return FALSE;
  lprc->left += dx;
  lprc->top += dy;
  lprc->right += dx;
  lprc->bottom += dy;
  return TRUE;
}

// A null pointer counts as empty, so TRUE does not prove there is a rectangle to read.
BOOL WINAPI IsRectEmpty(const RECT* lprc) { return lprc == nullptr || empty(*lprc); }

BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
  if (a == nullptr || b == nullptr) return FALSE;
  // Compares coordinates only, so two empty rectangles at different places are not equal.
  return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL WINAPI PtInRect(const RECT* lprc, POINT pt) {
  if (lprc == nullptr) return FALSE;
  // The right and bottom edges are outside: in 0 to 10, x 9 is a hit and x 10 is not.
  return pt.x >= lprc->left && pt.x < lprc->right && pt.y >= lprc->top && pt.y < lprc->bottom;
}

BOOL WINAPI IntersectRect(LPRECT lprcDst, const RECT* a, const RECT* b) {
  if (lprcDst == nullptr || a == nullptr || b == nullptr) return FALSE;
  // Built in a local first, so lprcDst may be the same rectangle as a or b. Rectangles that only
  // touch, such as 0 to 10 and 10 to 20, give the zero rectangle and FALSE.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (empty(r)) r = RECT{0, 0, 0, 0};
  *lprcDst = r;
  return !empty(r);
}

BOOL WINAPI UnionRect(LPRECT lprcDst, const RECT* a, const RECT* b) {
  if (lprcDst == nullptr || a == nullptr || b == nullptr) return FALSE;
  // An empty operand is ignored, as its coordinates would otherwise stretch the result.
  if (empty(*a)) {
    *lprcDst = empty(*b) ? RECT{0, 0, 0, 0} : *b;
  } else if (empty(*b)) {
    *lprcDst = *a;
  } else {
    *lprcDst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                    std::max(a->bottom, b->bottom)};
  }
  return !empty(*lprcDst);
}

// What remains of `a` without `b` when that is a rectangle; `a` itself otherwise.
BOOL WINAPI SubtractRect(LPRECT lprcDst, const RECT* a, const RECT* b) {
  if (lprcDst == nullptr || a == nullptr || b == nullptr) return FALSE;
  RECT r = *a;
  if (!empty(*b) && !empty(r)) {
    // A side can be cut off only when b covers a across the whole other axis. From (0, 0, 10, 10),
    // taking (0, 0, 10, 4) leaves (0, 4, 10, 10), while a strip from y 3 to 6 would leave two
    // pieces, so a is kept whole. The min and max stop the cut at a's far edge, so a b that covers
    // everything leaves an empty rectangle.
    bool spans_x = b->left <= r.left && b->right >= r.right;
    bool spans_y = b->top <= r.top && b->bottom >= r.bottom;
    if (spans_x && b->top <= r.top && b->bottom > r.top) r.top = std::min(b->bottom, r.bottom);
    else if (spans_x && b->bottom >= r.bottom && b->top < r.bottom) r.bottom = std::max(b->top, r.top);
    else if (spans_y && b->left <= r.left && b->right > r.left) r.left = std::min(b->right, r.right);
    else if (spans_y && b->right >= r.right && b->left < r.right) r.right = std::max(b->left, r.left);
  }
  if (empty(r)) r = RECT{0, 0, 0, 0};
  *lprcDst = r;
  return !empty(r);
}

}  // extern "C"
