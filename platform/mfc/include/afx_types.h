// Points, sizes and rectangles: the Windows structures with the operations
// drawing code uses on them.
#pragma once

#include <windows.h>

#include <algorithm>
#include <utility>

// Adds arithmetic, comparison and conversions to the Windows POINT, SIZE and RECT structures by
// deriving from them. The classes add no data and no virtual functions, so their objects can go
// straight to Windows calls that take the plain structures. Many operators pass the work to a few
// basic members such as Offset, OffsetRect and IntersectRect. A rectangle is stored with its edges
// as given, even reversed ones, so code that accepts edges in either order calls NormalizeRect
// before measuring or testing.
class CSize;
class CRect;

class CPoint : public tagPOINT {
 public:
  CPoint() : tagPOINT{0, 0} {}
  CPoint(int initX, int initY) : tagPOINT{initX, initY} {}
  CPoint(POINT initPt) : tagPOINT(initPt) {}
  CPoint(SIZE initSize) : tagPOINT{initSize.cx, initSize.cy} {}
  // Low word x, high word y, each sign-extended (as in mouse messages).
  explicit CPoint(DWORD dwPoint)
      : tagPOINT{static_cast<SHORT>(LOWORD(dwPoint)), static_cast<SHORT>(HIWORD(dwPoint))} {}

  void Offset(int xOffset, int yOffset) {
    x += xOffset;
    y += yOffset;
  }
  void Offset(POINT point) { Offset(point.x, point.y); }
  void Offset(SIZE size) { Offset(size.cx, size.cy); }

  bool operator==(POINT point) const { return x == point.x && y == point.y; }
  bool operator!=(POINT point) const { return !(*this == point); }
  void operator+=(SIZE size) { Offset(size); }
  void operator-=(SIZE size) { Offset(-size.cx, -size.cy); }
  void operator+=(POINT point) { Offset(point); }
  void operator-=(POINT point) { Offset(-point.x, -point.y); }
  CPoint operator+(SIZE size) const { return CPoint(x + size.cx, y + size.cy); }
  CPoint operator-(SIZE size) const { return CPoint(x - size.cx, y - size.cy); }
  CPoint operator-() const { return CPoint(-x, -y); }
  CPoint operator+(POINT point) const { return CPoint(x + point.x, y + point.y); }
  // The distance between two points is a size, while a point minus a size is again a point. The
  // body comes after CSize, which must be complete to be returned by value.
  inline CSize operator-(POINT point) const;
};

class CSize : public tagSIZE {
 public:
  CSize() : tagSIZE{0, 0} {}
  CSize(int initCX, int initCY) : tagSIZE{initCX, initCY} {}
  CSize(SIZE initSize) : tagSIZE(initSize) {}
  CSize(POINT initPt) : tagSIZE{initPt.x, initPt.y} {}
  // Low word to cx, high word to cy, both signed: 0xFFFE0003 gives cx 3 and cy -2.
  explicit CSize(DWORD dwSize)
      : tagSIZE{static_cast<SHORT>(LOWORD(dwSize)), static_cast<SHORT>(HIWORD(dwSize))} {}

  bool operator==(SIZE size) const { return cx == size.cx && cy == size.cy; }
  bool operator!=(SIZE size) const { return !(*this == size); }
  void operator+=(SIZE size) {
    cx += size.cx;
    cy += size.cy;
  }
  void operator-=(SIZE size) {
    cx -= size.cx;
    cy -= size.cy;
  }
  CSize operator+(SIZE size) const { return CSize(cx + size.cx, cy + size.cy); }
  CSize operator-(SIZE size) const { return CSize(cx - size.cx, cy - size.cy); }
  CSize operator-() const { return CSize(-cx, -cy); }
  CPoint operator+(POINT point) const { return CPoint(cx + point.x, cy + point.y); }
  CPoint operator-(POINT point) const { return CPoint(cx - point.x, cy - point.y); }
};

inline CSize CPoint::operator-(POINT point) const { return CSize(x - point.x, y - point.y); }

class CRect : public tagRECT {
 public:
  CRect() : tagRECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : tagRECT{l, t, r, b} {}
  CRect(const RECT& srcRect) : tagRECT(srcRect) {}
  // A null pointer gives an all-zero rectangle here, whereas CopyRect and EqualRect read through
  // their pointer without a test.
  CRect(LPCRECT lpSrcRect) : tagRECT(lpSrcRect ? *lpSrcRect : RECT{0, 0, 0, 0}) {}
  CRect(POINT point, SIZE size) : tagRECT{point.x, point.y, point.x + size.cx, point.y + size.cy} {}
  CRect(POINT topLeft, POINT bottomRight) : tagRECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  // Returns a live view, not a copy: changing the point moves the left and top edges. It relies on
  // left and top lying side by side in RECT as x and y do in POINT.
  CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(&left); }
  CPoint& BottomRight() { return *reinterpret_cast<CPoint*>(&right); }
  const CPoint& TopLeft() const { return *reinterpret_cast<const CPoint*>(&left); }
  const CPoint& BottomRight() const { return *reinterpret_cast<const CPoint*>(&right); }
  // Integer division rounds toward zero, so edges 0 and 5 give 2, and -5 and 0 give -2.
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }

  // Hands out the rectangle itself, so a function taking LPRECT changes this object.
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }

  // Empty: no area (width or height not positive). Null: every edge 0.
  BOOL IsRectEmpty() const { return left >= right || top >= bottom; }
  BOOL IsRectNull() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
  // Inside means left <= x < right and top <= y < bottom.
  BOOL PtInRect(POINT point) const {
    return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
  }

  void SetRect(int x1, int y1, int x2, int y2) {
    left = x1;
    top = y1;
    right = x2;
    bottom = y2;
  }
  void SetRect(POINT topLeft, POINT bottomRight) { SetRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y); }
  void SetRectEmpty() { SetRect(0, 0, 0, 0); }
  void CopyRect(LPCRECT lpSrcRect) { *static_cast<RECT*>(this) = *lpSrcRect; }
  BOOL EqualRect(LPCRECT lpRect) const {
    return left == lpRect->left && top == lpRect->top && right == lpRect->right && bottom == lpRect->bottom;
  }

  void InflateRect(int x, int y) {
    left -= x;
    top -= y;
    right += x;
    bottom += y;
  }
  void InflateRect(SIZE size) { InflateRect(size.cx, size.cy); }
  // The argument's fields are distances to move each edge outward, not coordinates. A rectangle
  // 10, 10, 20, 20 inflated by 1, 2, 3, 4 becomes 9, 8, 23, 24.
  void InflateRect(LPCRECT lpRect) {
    left -= lpRect->left;
    top -= lpRect->top;
    right += lpRect->right;
    bottom += lpRect->bottom;
  }
  void InflateRect(int l, int t, int r, int b) {
    left -= l;
    top -= t;
    right += r;
    bottom += b;
  }
  void DeflateRect(int x, int y) { InflateRect(-x, -y); }
  void DeflateRect(SIZE size) { InflateRect(-size.cx, -size.cy); }
  void DeflateRect(LPCRECT lpRect) {
    left += lpRect->left;
    top += lpRect->top;
    right -= lpRect->right;
    bottom -= lpRect->bottom;
  }
  void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
  void OffsetRect(int x, int y) {
    left += x;
    top += y;
    right += x;
    bottom += y;
  }
  void OffsetRect(POINT point) { OffsetRect(point.x, point.y); }
  void OffsetRect(SIZE size) { OffsetRect(size.cx, size.cy); }
  void MoveToX(int x) {
    // The right edge must move first, while left still has its old value. Moving edges 10 and 30
    // to x 50 adds 40 to the right, giving 50 and 70.
    right += x - left;
    left = x;
  }
  void MoveToY(int y) {
    bottom += y - top;
    top = y;
  }
  void MoveToXY(int x, int y) {
    MoveToX(x);
    MoveToY(y);
  }
  void NormalizeRect() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
  }

  // The common part; an empty result is set to all zeros and gives FALSE.
  BOOL IntersectRect(LPCRECT lpRect1, LPCRECT lpRect2) {
    // Built in a local so that this object may also be an input, as in operator&=. Taking the
    // larger left and top and the smaller right and bottom, 0, 0, 10, 10 and 5, 5, 20, 20 give 5,
    // 5, 10, 10. Rectangles that only touch give left equal to right, which is empty.
    CRect r(std::max(lpRect1->left, lpRect2->left), std::max(lpRect1->top, lpRect2->top),
            std::min(lpRect1->right, lpRect2->right), std::min(lpRect1->bottom, lpRect2->bottom));
    if (r.IsRectEmpty()) r.SetRectEmpty();
    *this = r;
    return !r.IsRectEmpty();
  }
  // The smallest rectangle holding both; empty inputs are ignored.
  BOOL UnionRect(LPCRECT lpRect1, LPCRECT lpRect2) {
    // Copies let this object be an input too, as in operator|=, and turn a null pointer into an
    // empty rectangle.
    CRect a(lpRect1), b(lpRect2);
    if (a.IsRectEmpty()) {
      *this = b.IsRectEmpty() ? CRect() : b;
    } else if (b.IsRectEmpty()) {
      *this = a;
    } else {
      SetRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom));
    }
    return !IsRectEmpty();
  }
  // Only when the subtrahend covers a whole side of the rectangle does it shrink.
  BOOL SubtractRect(LPCRECT lpRectSrc1, LPCRECT lpRectSrc2) {
    CRect a(lpRectSrc1), inter;
    *this = a;
    // Without an overlap the first rectangle stays as it was, and the result still tells whether
    // it has any area.
    if (!inter.IntersectRect(lpRectSrc1, lpRectSrc2)) return !IsRectEmpty();
    // The overlap spans the full height, so a left or right strip can go. For 0, 0, 10, 10 minus
    // 6, 0, 20, 10 the overlap starts at 6 and right becomes 6. A strip strictly inside would
    // leave two pieces, so nothing is cut.
    if (inter.top == a.top && inter.bottom == a.bottom) {
      if (inter.left == a.left) left = inter.right;
      else if (inter.right == a.right) right = inter.left;
    } else if (inter.left == a.left && inter.right == a.right) {
      if (inter.top == a.top) top = inter.bottom;
      else if (inter.bottom == a.bottom) bottom = inter.top;
    }
    // A fully covered rectangle arrives here with left equal to right and is set to zeros.
    if (IsRectEmpty()) SetRectEmpty();
    return !IsRectEmpty();
  }

  void operator=(const RECT& srcRect) { CopyRect(&srcRect); }
  bool operator==(const RECT& rect) const { return EqualRect(&rect); }
  bool operator!=(const RECT& rect) const { return !EqualRect(&rect); }
  void operator+=(POINT point) { OffsetRect(point); }
  void operator+=(SIZE size) { OffsetRect(size); }
  void operator-=(POINT point) { OffsetRect(-point.x, -point.y); }
  void operator-=(SIZE size) { OffsetRect(-size.cx, -size.cy); }
  void operator&=(const RECT& rect) { IntersectRect(this, &rect); }
  void operator|=(const RECT& rect) { UnionRect(this, &rect); }
  CRect operator+(POINT point) const {
    CRect r(*this);
    r.OffsetRect(point);
    return r;
  }
  CRect operator-(POINT point) const {
    CRect r(*this);
    r.OffsetRect(-point.x, -point.y);
    return r;
  }
  // The BOOL is dropped here, so callers detect a missing overlap by testing the returned
  // rectangle with IsRectEmpty.
  CRect operator&(const RECT& rect2) const {
    CRect r;
    r.IntersectRect(this, &rect2);
    return r;
  }
  CRect operator|(const RECT& rect2) const {
    CRect r;
    r.UnionRect(this, &rect2);
    return r;
  }
};
