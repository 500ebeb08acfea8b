// Drawing objects and device contexts.
#include <utility>

#include "system_calls.h"
#include "thread_state.h"

// Wraps GDI handles and device contexts in C++ objects, so most drawing methods are a single call
// to the matching GDI function on the stored handle. A wrapper holds at most one handle: creators
// pass theirs through Attach, and destructors give up what is still held. Handles that GDI hands
// back, such as the object a selection replaces, come out as temporary wrappers kept in maps in
// the thread state until DeleteTempMap empties them. Output goes to m_hDC, while most queries read
// m_hAttribDC; Attach sets both to the same handle. The window DC classes release their handle
// themselves, before the base destructor can delete it.
IMPLEMENT_DYNCREATE(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNCREATE(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

namespace {

// A temporary object of type T for a handle (one per handle, whatever type
// it was first asked as).
template <class T>
T* temp_gdi(HGDIOBJ h) {
  // Null gives null and never enters the map, so a failed or empty selection can pass straight
  // through FromHandle.
  if (h == nullptr) return nullptr;
  auto& temps = afx::thread_state().temp_gdi;
  auto it = temps.find(h);
  if (it != temps.end()) {
    // The entry is reused only if it already has the requested type. If a handle was first wrapped
    // as a plain CGdiObject and is now asked for as a CPen, the cast fails, the entry is erased
    // and a CPen takes its place. Pointers to the erased wrapper end there. The reverse order
    // keeps the CPen, since it is also a CGdiObject.
    if (auto* typed = dynamic_cast<T*>(it->second.get())) return typed;
    temps.erase(it);
  }
  T* p = new T;
  p->m_hObject = h;
  // The map holds the wrapper with its own deleter because a plain delete would run ~CGdiObject,
  // which destroys the GDI object, and a temporary wrapper does not own its handle.
  temps.emplace(h, std::unique_ptr<CGdiObject, afx::TempDeleter>(p));
  return p;
}

// Lets callers pass a null CDC where GDI accepts a null handle, as in CreateCompatibleDC or a blit
// without a source.
HDC dc_of(CDC* pDC) { return pDC ? pDC->m_hDC : nullptr; }

}  // namespace

// ---- CGdiObject ----

CGdiObject::~CGdiObject() { DeleteObject(); }

CGdiObject* PASCAL CGdiObject::FromHandle(HGDIOBJ hObject) { return temp_gdi<CGdiObject>(hObject); }

// Ends every pointer that FromHandle, SelectObject or the GetCurrent methods got from this map, so
// none of them may be kept across this call.
void PASCAL CGdiObject::DeleteTempMap() { afx::thread_state().temp_gdi.clear(); }

// Accepts a handle only while the wrapper is empty. To reuse an object for another handle, call
// DeleteObject or Detach first.
BOOL CGdiObject::Attach(HGDIOBJ hObject) {
  if (hObject == nullptr || m_hObject != nullptr) return FALSE;
  m_hObject = hObject;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() { return std::exchange(m_hObject, nullptr); }

BOOL CGdiObject::DeleteObject() {
  if (m_hObject == nullptr) return FALSE;
  // Detach runs before the GDI call, so the wrapper is empty even if deletion fails, and a later
  // call or the destructor finds nothing to delete.
  return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const { return ::GetObjectA(m_hObject, nCount, lpObject); }

UINT CGdiObject::GetObjectType() const { return ::GetObjectType(m_hObject); }

// The stock handle is attached like a created one, so the destructor passes it to ::DeleteObject
// too.
BOOL CGdiObject::CreateStockObject(int nIndex) { return Attach(::GetStockObject(nIndex)); }

// ---- pens, brushes, fonts, bitmaps ----

CPen::CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }
CPen* PASCAL CPen::FromHandle(HPEN hPen) { return temp_gdi<CPen>(hPen); }
BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
  return Attach(::CreatePen(nPenStyle, nWidth, crColor));
}
BOOL CPen::CreatePenIndirect(LPLOGPEN lpLogPen) { return Attach(::CreatePenIndirect(lpLogPen)); }

// The constructors drop the result of the create call; a caller that needs to know whether it
// worked checks GetSafeHandle for null.
CBrush::CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
CBrush::CBrush(int nIndex, COLORREF crColor) { CreateHatchBrush(nIndex, crColor); }
CBrush::CBrush(CBitmap* pBitmap) { CreatePatternBrush(pBitmap); }
CBrush* PASCAL CBrush::FromHandle(HBRUSH hBrush) { return temp_gdi<CBrush>(hBrush); }
BOOL CBrush::CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }
BOOL CBrush::CreateHatchBrush(int nIndex, COLORREF crColor) { return Attach(::CreateHatchBrush(nIndex, crColor)); }
BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* lpLogBrush) { return Attach(::CreateBrushIndirect(lpLogBrush)); }
BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap) {
  // A null bitmap returns FALSE before any GDI call is made.
  return pBitmap && Attach(::CreatePatternBrush(static_cast<HBITMAP>(pBitmap->m_hObject)));
}
// Takes the system colour as it is now and owns a new brush of that colour; a later change of the
// colour scheme does not reach it.
BOOL CBrush::CreateSysColorBrush(int nIndex) { return CreateSolidBrush(::GetSysColor(nIndex)); }

CFont* PASCAL CFont::FromHandle(HFONT hFont) { return temp_gdi<CFont>(hFont); }
BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont) { return Attach(::CreateFontIndirectA(lpLogFont)); }
BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                       BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                       BYTE nQuality, BYTE nPitchAndFamily, LPCSTR lpszFacename) {
  return Attach(::CreateFontA(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline, cStrikeOut,
                              nCharSet, nOutPrecision, nClipPrecision, nQuality, nPitchAndFamily, lpszFacename));
}
// nPointSize is in tenths of a point, so 120 asks for 12 points. The size is converted to pixels
// with the vertical resolution of pDC, or of a temporary screen-compatible DC when pDC is null.
BOOL CFont::CreatePointFont(int nPointSize, LPCSTR lpszFaceName, CDC* pDC) {
  int dpi = 96;
  if (pDC != nullptr) {
    dpi = pDC->GetDeviceCaps(LOGPIXELSY);
  } else if (HDC screen = ::CreateCompatibleDC(nullptr)) {
    dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::DeleteDC(screen);
  }
  // Covers a DC that reports no resolution, which would otherwise give height 0 and let GDI choose
  // a default size.
  if (dpi <= 0) dpi = 96;
  LOGFONT lf{};
  // 720 is 72 points per inch times ten, and adding 360 rounds to the nearest pixel: 80 at 96 dpi
  // is (7680 + 360) / 720 = 11. The minus sign asks for character height rather than cell height.
  // The product is computed in long long so a large size cannot overflow before the division.
  lf.lfHeight = -static_cast<LONG>((static_cast<long long>(nPointSize) * dpi + 360) / 720);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  if (lpszFaceName) {
    size_t n = 0;
    // Copies at most LF_FACESIZE - 1 characters; the zero-initialised structure supplies the
    // terminating NUL. A longer name is cut.
    for (; n + 1 < LF_FACESIZE && lpszFaceName[n]; ++n) lf.lfFaceName[n] = lpszFaceName[n];
  }
  return CreateFontIndirect(&lf);
}

CBitmap* PASCAL CBitmap::FromHandle(HBITMAP hBitmap) { return temp_gdi<CBitmap>(hBitmap); }
BOOL CBitmap::LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCEA(nIDResource)); }
BOOL CBitmap::LoadBitmap(LPCSTR lpszResourceName) {
  return Attach(::LoadBitmapA(AfxGetResourceHandle(), lpszResourceName));
}
BOOL CBitmap::CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits) {
  return Attach(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
}
BOOL CBitmap::CreateBitmapIndirect(LPBITMAP lpBitmap) { return Attach(::CreateBitmapIndirect(lpBitmap)); }
BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
  // The bitmap takes the colour format of pDC. A memory DC that still holds its initial bitmap
  // gives a monochrome one, so pass the window or screen DC the memory DC was made from.
  return Attach(::CreateCompatibleBitmap(dc_of(pDC), nWidth, nHeight));
}
DWORD CBitmap::GetBitmapBits(DWORD dwCount, LPVOID lpBits) const {
  return static_cast<DWORD>(::GetBitmapBits(static_cast<HBITMAP>(m_hObject), static_cast<LONG>(dwCount), lpBits));
}
DWORD CBitmap::SetBitmapBits(DWORD dwCount, const void* lpBits) {
  return static_cast<DWORD>(::SetBitmapBits(static_cast<HBITMAP>(m_hObject), dwCount, lpBits));
}

// ---- CDC ----

CDC::~CDC() {
  // Reached with a handle only when this object holds one to delete. The derived window DC
  // destructors run first and leave m_hDC null, because their handles must be released, not
  // deleted.
  if (m_hDC != nullptr) ::DeleteDC(Detach());
}

CDC* PASCAL CDC::FromHandle(HDC hDC) {
  if (hDC == nullptr) return nullptr;
  auto& temps = afx::thread_state().temp_dcs;
  auto it = temps.find(hDC);
  // This map holds plain CDC objects only, so an entry can be returned without the type check that
  // temp_gdi needs.
  if (it != temps.end()) return it->second.get();
  auto* p = new CDC;
  p->m_hDC = p->m_hAttribDC = hDC;
  temps.emplace(hDC, std::unique_ptr<CDC, afx::TempDeleter>(p));
  return p;
}

void PASCAL CDC::DeleteTempMap() { afx::thread_state().temp_dcs.clear(); }

BOOL CDC::Attach(HDC hDC) {
  // As with CGdiObject, a null handle or an occupied wrapper is refused and nothing changes.
  if (hDC == nullptr || m_hDC != nullptr) return FALSE;
  m_hDC = m_hAttribDC = hDC;
  return TRUE;
}

HDC CDC::Detach() {
  HDC h = m_hDC;
  m_hDC = m_hAttribDC = nullptr;
  return h;
}

BOOL CDC::CreateCompatibleDC(CDC* pDC) { return Attach(::CreateCompatibleDC(dc_of(pDC))); }

BOOL CDC::DeleteDC() {
  if (m_hDC == nullptr) return FALSE;
  return ::DeleteDC(Detach());
}

int CDC::SaveDC() { return ::SaveDC(m_hDC); }
// A positive value names a level returned by SaveDC; a negative one counts back from the current
// state, so -1 undoes the latest save.
BOOL CDC::RestoreDC(int nSavedDC) { return ::RestoreDC(m_hDC, nSavedDC); }
int CDC::GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_hAttribDC, nIndex); }

static HGDIOBJ select(HDC hDC, CGdiObject* pObject) {
  // A null object leaves the current selection alone and makes the public overloads return null.
  if (pObject == nullptr) return nullptr;
  return ::SelectObject(hDC, pObject->m_hObject);
}

// The result wraps the previously selected pen, for selecting back later. It comes from the
// temporary map, so it is not the caller's own CPen object even when both hold the same handle.
// Restore the old pen before deleting the one selected here.
CPen* CDC::SelectObject(CPen* pPen) { return CPen::FromHandle(static_cast<HPEN>(select(m_hDC, pPen))); }
CBrush* CDC::SelectObject(CBrush* pBrush) { return CBrush::FromHandle(static_cast<HBRUSH>(select(m_hDC, pBrush))); }
CFont* CDC::SelectObject(CFont* pFont) { return CFont::FromHandle(static_cast<HFONT>(select(m_hDC, pFont))); }
CBitmap* CDC::SelectObject(CBitmap* pBitmap) {
  return CBitmap::FromHandle(static_cast<HBITMAP>(select(m_hDC, pBitmap)));
}
CGdiObject* CDC::SelectObject(CGdiObject* pObject) { return CGdiObject::FromHandle(select(m_hDC, pObject)); }
HGDIOBJ CDC::SelectObject(HGDIOBJ hObject) { return hObject ? ::SelectObject(m_hDC, hObject) : nullptr; }
CGdiObject* CDC::SelectStockObject(int nIndex) {
  HGDIOBJ stock = ::GetStockObject(nIndex);
  // An unknown index yields no stock object, and the DC is then left as it was.
  return stock ? CGdiObject::FromHandle(::SelectObject(m_hDC, stock)) : nullptr;
}
CPen* CDC::GetCurrentPen() const { return CPen::FromHandle(static_cast<HPEN>(::GetCurrentObject(m_hDC, OBJ_PEN))); }
CBrush* CDC::GetCurrentBrush() const {
  return CBrush::FromHandle(static_cast<HBRUSH>(::GetCurrentObject(m_hDC, OBJ_BRUSH)));
}
CFont* CDC::GetCurrentFont() const { return CFont::FromHandle(static_cast<HFONT>(::GetCurrentObject(m_hDC, OBJ_FONT))); }
CBitmap* CDC::GetCurrentBitmap() const {
  return CBitmap::FromHandle(static_cast<HBITMAP>(::GetCurrentObject(m_hDC, OBJ_BITMAP)));
}

// The attribute setters here return the previous value, which callers keep to restore the DC
// afterwards.
COLORREF CDC::SetTextColor(COLORREF crColor) { return ::SetTextColor(m_hDC, crColor); }
COLORREF CDC::GetTextColor() const { return ::GetTextColor(m_hAttribDC); }
COLORREF CDC::SetBkColor(COLORREF crColor) { return ::SetBkColor(m_hDC, crColor); }
COLORREF CDC::GetBkColor() const { return ::GetBkColor(m_hAttribDC); }
int CDC::SetBkMode(int nBkMode) { return ::SetBkMode(m_hDC, nBkMode); }
int CDC::GetBkMode() const { return ::GetBkMode(m_hAttribDC); }
int CDC::SetROP2(int nDrawMode) { return ::SetROP2(m_hDC, nDrawMode); }
int CDC::GetROP2() const { return ::GetROP2(m_hAttribDC); }
int CDC::SetStretchBltMode(int nStretchMode) { return ::SetStretchBltMode(m_hDC, nStretchMode); }
int CDC::SetPolyFillMode(int nPolyFillMode) { return ::SetPolyFillMode(m_hDC, nPolyFillMode); }
UINT CDC::SetTextAlign(UINT nFlags) { return ::SetTextAlign(m_hDC, nFlags); }
UINT CDC::GetTextAlign() const { return ::GetTextAlign(m_hAttribDC); }
CPoint CDC::SetBrushOrg(int x, int y) {
  // Starts at zero so that a failed call returns (0, 0) instead of uninitialised values; the
  // origin and extent methods below do the same.
  POINT old{0, 0};
  ::SetBrushOrgEx(m_hDC, x, y, &old);
  return old;
}

int CDC::SetMapMode(int nMapMode) { return ::SetMapMode(m_hDC, nMapMode); }
int CDC::GetMapMode() const { return ::GetMapMode(m_hAttribDC); }
CSize CDC::SetWindowExt(int cx, int cy) {
  SIZE old{0, 0};
  ::SetWindowExtEx(m_hDC, cx, cy, &old);
  return old;
}
// Extents take effect only in the MM_ISOTROPIC and MM_ANISOTROPIC modes, so call SetMapMode first.
// In MM_ISOTROPIC set the window extent before this one, since GDI adjusts the viewport to keep
// both axes equal.
CSize CDC::SetViewportExt(int cx, int cy) {
  SIZE old{0, 0};
  ::SetViewportExtEx(m_hDC, cx, cy, &old);
  return old;
}
CPoint CDC::SetWindowOrg(int x, int y) {
  POINT old{0, 0};
  ::SetWindowOrgEx(m_hDC, x, y, &old);
  return old;
}
CPoint CDC::SetViewportOrg(int x, int y) {
  POINT old{0, 0};
  ::SetViewportOrgEx(m_hDC, x, y, &old);
  return old;
}
CPoint CDC::OffsetViewportOrg(int nWidth, int nHeight) {
  POINT old{0, 0};
  ::OffsetViewportOrgEx(m_hDC, nWidth, nHeight, &old);
  return old;
}
CSize CDC::GetWindowExt() const {
  SIZE s{0, 0};
  ::GetWindowExtEx(m_hAttribDC, &s);
  return s;
}
CSize CDC::GetViewportExt() const {
  SIZE s{0, 0};
  ::GetViewportExtEx(m_hAttribDC, &s);
  return s;
}
CPoint CDC::GetWindowOrg() const {
  POINT p{0, 0};
  ::GetWindowOrgEx(m_hAttribDC, &p);
  return p;
}
CPoint CDC::GetViewportOrg() const {
  POINT p{0, 0};
  ::GetViewportOrgEx(m_hAttribDC, &p);
  return p;
}
void CDC::LPtoDP(LPPOINT lpPoints, int nCount) const { ::LPtoDP(m_hAttribDC, lpPoints, nCount); }
// A RECT is laid out as two consecutive POINTs, left/top and right/bottom, so it converts as an
// array of two. In a mode whose y axis points up, top and bottom can come out in reversed order.
void CDC::LPtoDP(LPRECT lpRect) const { ::LPtoDP(m_hAttribDC, reinterpret_cast<LPPOINT>(lpRect), 2); }
void CDC::DPtoLP(LPPOINT lpPoints, int nCount) const { ::DPtoLP(m_hAttribDC, lpPoints, nCount); }
void CDC::DPtoLP(LPRECT lpRect) const { ::DPtoLP(m_hAttribDC, reinterpret_cast<LPPOINT>(lpRect), 2); }

int CDC::IntersectClipRect(int x1, int y1, int x2, int y2) { return ::IntersectClipRect(m_hDC, x1, y1, x2, y2); }
int CDC::IntersectClipRect(LPCRECT r) { return IntersectClipRect(r->left, r->top, r->right, r->bottom); }
int CDC::ExcludeClipRect(int x1, int y1, int x2, int y2) { return ::ExcludeClipRect(m_hDC, x1, y1, x2, y2); }
int CDC::ExcludeClipRect(LPCRECT r) { return ExcludeClipRect(r->left, r->top, r->right, r->bottom); }
// Asks the output DC, unlike most getters, because the clip region that matters is the one drawing
// goes through.
int CDC::GetClipBox(LPRECT lpRect) const { return ::GetClipBox(m_hDC, lpRect); }

CPoint CDC::MoveTo(int x, int y) {
  POINT old{0, 0};
  ::MoveToEx(m_hDC, x, y, &old);
  return old;
}
BOOL CDC::LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
CPoint CDC::GetCurrentPosition() const {
  POINT p{0, 0};
  ::GetCurrentPositionEx(m_hAttribDC, &p);
  return p;
}
BOOL CDC::Polyline(const POINT* lpPoints, int nCount) { return ::Polyline(m_hDC, lpPoints, nCount); }
BOOL CDC::Polygon(const POINT* lpPoints, int nCount) { return ::Polygon(m_hDC, lpPoints, nCount); }
BOOL CDC::Rectangle(int x1, int y1, int x2, int y2) { return ::Rectangle(m_hDC, x1, y1, x2, y2); }
BOOL CDC::Rectangle(LPCRECT r) { return Rectangle(r->left, r->top, r->right, r->bottom); }
BOOL CDC::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
  return ::RoundRect(m_hDC, x1, y1, x2, y2, x3, y3);
}
BOOL CDC::Ellipse(int x1, int y1, int x2, int y2) { return ::Ellipse(m_hDC, x1, y1, x2, y2); }
BOOL CDC::Ellipse(LPCRECT r) { return Ellipse(r->left, r->top, r->right, r->bottom); }
COLORREF CDC::SetPixel(int x, int y, COLORREF crColor) { return ::SetPixel(m_hDC, x, y, crColor); }
COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
void CDC::FillRect(LPCRECT lpRect, CBrush* pBrush) {
  // A null brush draws nothing. The right and bottom edges of the rectangle are not filled.
  if (pBrush) ::FillRect(m_hDC, lpRect, static_cast<HBRUSH>(pBrush->m_hObject));
}
void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr) {
  // Draws an empty string with ETO_OPAQUE, which paints the rectangle in the background colour
  // without creating a brush. The old background colour is put back afterwards, so later text
  // output is unaffected.
  COLORREF old = ::SetBkColor(m_hDC, clr);
  ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, lpRect, nullptr, 0, nullptr);
  ::SetBkColor(m_hDC, old);
}
void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
  // cx and cy may be negative; the rectangle then extends left or up from the given point, as
  // Draw3dRect uses it.
  RECT r{x, y, x + cx, y + cy};
  FillSolidRect(&r, clr);
}
void CDC::FrameRect(LPCRECT lpRect, CBrush* pBrush) {
  if (pBrush) ::FrameRect(m_hDC, lpRect, static_cast<HBRUSH>(pBrush->m_hObject));
}
void CDC::InvertRect(LPCRECT lpRect) { ::InvertRect(m_hDC, lpRect); }
void CDC::DrawFocusRect(LPCRECT lpRect) { ::DrawFocusRect(m_hDC, lpRect); }
BOOL CDC::DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags) { return ::DrawEdge(m_hDC, lpRect, nEdge, nFlags); }
void CDC::Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight) {
  Draw3dRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, clrTopLeft,
             clrBottomRight);
}
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight) {
  // The top and left lines stop one pixel short, leaving the top right and bottom left corners to
  // clrBottomRight. With x = 10 and cx = 20 the top line covers columns 10 to 28.
  FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
  FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
  // A width of -1 counts back from the outer edge: with x = 10 and cx = 20 the rectangle runs from
  // 30 to 29, which is column 29, the last one inside. The bottom line does the same with its
  // height.
  FillSolidRect(x + cx, y, -1, cy, clrBottomRight);
  FillSolidRect(x, y + cy, cx, -1, clrBottomRight);
}

int CDC::DrawText(LPCSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat) {
  // With DT_CALCRECT in nFormat nothing is drawn and lpRect is changed to the size the text needs.
  // A count of -1 means the text ends at its NUL.
  return ::DrawTextA(m_hDC, lpszString, nCount, lpRect, nFormat);
}
int CDC::DrawText(const CString& str, LPRECT lpRect, UINT nFormat) {
  return DrawText(str.GetString(), str.GetLength(), lpRect, nFormat);
}
BOOL CDC::TextOut(int x, int y, LPCSTR lpszString, int nCount) { return ::TextOutA(m_hDC, x, y, lpszString, nCount); }
BOOL CDC::TextOut(int x, int y, const CString& str) { return TextOut(x, y, str.GetString(), str.GetLength()); }
BOOL CDC::ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCSTR lpszString, UINT nCount, LPINT lpDxWidths) {
  return ::ExtTextOutA(m_hDC, x, y, nOptions, lpRect, lpszString, nCount, lpDxWidths);
}
CSize CDC::GetTextExtent(LPCSTR lpszString, int nCount) const {
  // Measures with the font selected in the attribute DC, so select the font before measuring; a
  // failed call gives a size of (0, 0).
  SIZE s{0, 0};
  ::GetTextExtentPoint32A(m_hAttribDC, lpszString, nCount, &s);
  return s;
}
CSize CDC::GetTextExtent(const CString& str) const { return GetTextExtent(str.GetString(), str.GetLength()); }
BOOL CDC::GetTextMetrics(LPTEXTMETRIC lpMetrics) const { return ::GetTextMetricsA(m_hAttribDC, lpMetrics); }

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop) {
  // A null pSrcDC becomes a null handle, which suits raster operations that use no source, such as
  // BLACKNESS.
  return ::BitBlt(m_hDC, x, y, nWidth, nHeight, dc_of(pSrcDC), xSrc, ySrc, dwRop);
}
BOOL CDC::StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                     int nSrcHeight, DWORD dwRop) {
  // How pixels are merged or dropped when the sizes differ depends on the mode set with
  // SetStretchBltMode.
  return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, dc_of(pSrcDC), xSrc, ySrc, nSrcWidth, nSrcHeight, dwRop);
}
BOOL CDC::PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop) {
  return ::PatBlt(m_hDC, x, y, nWidth, nHeight, dwRop);
}

// ---- window DCs ----

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) { Attach(::BeginPaint(m_hWnd, &m_ps)); }

CPaintDC::~CPaintDC() {
  // EndPaint needs the same window and the m_ps that BeginPaint filled in, so both are kept as
  // members for the life of the object.
  if (m_hDC != nullptr) ::EndPaint(m_hWnd, &m_ps);
  // EndPaint has already given the DC back; clearing the handle keeps ~CDC from calling DeleteDC
  // on it.
  Detach();
}

// A null pWnd gives GetDC a null window, which yields a DC for the whole screen.
CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) { Attach(::GetDC(m_hWnd)); }

CClientDC::~CClientDC() {
  // Detach empties the wrapper while passing on the handle, so it is released once and ~CDC then
  // finds nothing. ReleaseDC needs the window the DC came from, hence m_hWnd.
  if (m_hDC != nullptr) ::ReleaseDC(m_hWnd, Detach());
}

// GetWindowDC covers the whole window including caption and borders, with the origin at the
// window's top left corner rather than that of the client area.
CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) { Attach(::GetWindowDC(m_hWnd)); }

CWindowDC::~CWindowDC() {
  if (m_hDC != nullptr) ::ReleaseDC(m_hWnd, Detach());
}
