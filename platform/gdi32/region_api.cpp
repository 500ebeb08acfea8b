// Rectangular regions and their combinations.
#include <algorithm>
#include <cstring>

#include "objects.h"

using namespace gdi;

extern "C" {

HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2) {
  auto r = std::make_shared<RegionObject>();
  // The corners may come in any order. Equal left and right or top and bottom edges give an empty
  // region, which is still a valid handle.
  r->region = Region(rect_normalized(RECT{x1, y1, x2, y2}));
  HGDIOBJ h = insert(r);
  if (!h) return fail(ERROR_NOT_ENOUGH_MEMORY, HRGN(nullptr));
  return static_cast<HRGN>(h);
}

HRGN WINAPI CreateRectRgnIndirect(CONST RECT* lprect) {
  if (!lprect) return fail(ERROR_INVALID_PARAMETER, HRGN(nullptr));
  return CreateRectRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

BOOL WINAPI SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom) {
  auto r = lookup_region(hrgn);
  if (!r) return fail(ERROR_INVALID_HANDLE, FALSE);
  r->region = Region(rect_normalized(RECT{left, top, right, bottom}));
  return TRUE;
}

int WINAPI CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode) {
  // `dst` must already be a region, and its old contents are replaced. It may also be one of the
  // sources, since the result is built separately before it is assigned.
  auto d = lookup_region(dst);
  auto a = lookup_region(src1);
  if (!d || !a) return fail(ERROR_INVALID_HANDLE, ERROR);
  // A copy returns before `src2` is looked up, so that handle may be null here.
  if (mode == RGN_COPY) {
    d->region = a->region;
    return d->region.type();
  }
  // Together with the copy branch this keeps unknown modes away from Region::combine, which would
  // quietly return the first operand.
  if (mode < RGN_AND || mode > RGN_DIFF) return fail(ERROR_INVALID_PARAMETER, ERROR);
  auto b = lookup_region(src2);
  if (!b) return fail(ERROR_INVALID_HANDLE, ERROR);
  d->region = Region::combine(a->region, b->region, mode);
  return d->region.type();
}

int WINAPI OffsetRgn(HRGN hrgn, int x, int y) {
  auto r = lookup_region(hrgn);
  if (!r) return fail(ERROR_INVALID_HANDLE, ERROR);
  r->region.offset(x, y);
  return r->region.type();
}

int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc) {
  // An empty region gives the rectangle (0, 0, 0, 0) and returns NULLREGION, which differs from
  // the ERROR result of a bad handle.
  auto r = lookup_region(hrgn);
  if (!r) return fail(ERROR_INVALID_HANDLE, ERROR);
  if (!lprc) return fail(ERROR_INVALID_PARAMETER, ERROR);
  *lprc = r->region.box();
  return r->region.type();
}

BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y) {
  auto r = lookup_region(hrgn);
  if (!r) return fail(ERROR_INVALID_HANDLE, FALSE);
  return r->region.contains(x, y) ? TRUE : FALSE;
}

BOOL WINAPI EqualRgn(HRGN hrgn1, HRGN hrgn2) {
  auto a = lookup_region(hrgn1);
  auto b = lookup_region(hrgn2);
  if (!a || !b) return fail(ERROR_INVALID_HANDLE, FALSE);
  return a->region == b->region ? TRUE : FALSE;
}

DWORD WINAPI GetRegionData(HRGN hrgn, DWORD nCount, LPRGNDATA lpRgnData) {
  // Meant for two calls: a null buffer returns the size needed, a second call fills it. Two
  // rectangles need 32 + 2 * 16 = 64 bytes. A smaller `nCount` fails before anything is written.
  auto r = lookup_region(hrgn);
  if (!r) return fail(ERROR_INVALID_HANDLE, DWORD(0));
  const auto& rects = r->region.rects();
  DWORD size = static_cast<DWORD>(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  if (!lpRgnData) return size;
  if (nCount < size) return fail(ERROR_MORE_DATA, DWORD(0));
  lpRgnData->rdh.dwSize = sizeof(RGNDATAHEADER);
  lpRgnData->rdh.iType = 1;  // RDH_RECTANGLES
  lpRgnData->rdh.nCount = static_cast<DWORD>(rects.size());
  lpRgnData->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
  lpRgnData->rdh.rcBound = r->region.box();
  // The data pointer of an empty vector may be null, which memcpy must not be given even for zero
  // bytes.
  if (!rects.empty()) std::memcpy(lpRgnData->Buffer, rects.data(), rects.size() * sizeof(RECT));
  return size;
}

}  // extern "C"
