// Device contexts and drawing objects: thin owners of GDI handles.
#pragma once

#include "afx.h"
#include "afx_types.h"
#include "afx_win32.h"

// Wraps GDI handles in C++ objects, so that drawing code calls members instead of passing raw
// handles. CGdiObject holds one untyped handle, and the pen, brush, font and bitmap classes add
// ways to create it and a typed view of it. CDC holds a device context: objects are selected into
// it before drawing and must be replaced by the earlier ones before they are destroyed. The three
// window DCs tie a context to one window for the life of the C++ object. A default-constructed
// object has a null handle and needs a successful create, load or attach call before use.
class CWnd;
class CPen;
class CBrush;
class CFont;
class CBitmap;

// A GDI object; the object deletes its handle when it is destroyed.
class CGdiObject : public CObject {
  DECLARE_DYNCREATE(CGdiObject)
 public:
  CGdiObject() = default;
  ~CGdiObject() override;

  HGDIOBJ m_hObject = nullptr;
  operator HGDIOBJ() const { return m_hObject; }
  // The handle (null when none). Never called through a null pointer (that is
  // undefined behaviour): callers that may have none check the pointer first.
  HGDIOBJ GetSafeHandle() const { return m_hObject; }

  // A temporary object for a handle, kept until the application's next idle time.
  static CGdiObject* PASCAL FromHandle(HGDIOBJ hObject);
  static void PASCAL DeleteTempMap();
  BOOL Attach(HGDIOBJ hObject);
  // After this the caller owns the handle and must delete it, since the destructor finds nothing
  // left to delete.
  HGDIOBJ Detach();

  BOOL DeleteObject();
  int GetObject(int nCount, LPVOID lpObject) const;
  UINT GetObjectType() const;
  BOOL CreateStockObject(int nIndex);
};

class CPen : public CGdiObject {
  DECLARE_DYNAMIC(CPen)
 public:
  CPen() = default;
  // Throws nothing: a failed creation leaves the pen without a handle.
  CPen(int nPenStyle, int nWidth, COLORREF crColor);
  static CPen* PASCAL FromHandle(HPEN hPen);
  // A width of 0 gives a pen one pixel wide whatever the mapping mode. Dashed and dotted styles
  // need a width of at most one; GDI draws wider ones solid.
  BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor);
  BOOL CreatePenIndirect(LPLOGPEN lpLogPen);
  // HGDIOBJ is an untyped pointer, so the cast checks nothing: a brush handle attached to a pen
  // object would come out as an HPEN.
  operator HPEN() const { return static_cast<HPEN>(m_hObject); }
  int GetLogPen(LOGPEN* pLogPen) { return GetObject(sizeof(LOGPEN), pLogPen); }
};

class CBrush : public CGdiObject {
  DECLARE_DYNAMIC(CBrush)
 public:
  CBrush() = default;
  explicit CBrush(COLORREF crColor);
  CBrush(int nIndex, COLORREF crColor);
  explicit CBrush(CBitmap* pBitmap);
  static CBrush* PASCAL FromHandle(HBRUSH hBrush);
  BOOL CreateSolidBrush(COLORREF crColor);
  BOOL CreateHatchBrush(int nIndex, COLORREF crColor);
  BOOL CreateBrushIndirect(const LOGBRUSH* lpLogBrush);
  BOOL CreatePatternBrush(CBitmap* pBitmap);
  BOOL CreateSysColorBrush(int nIndex);
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
  int GetLogBrush(LOGBRUSH* pLogBrush) { return GetObject(sizeof(LOGBRUSH), pLogBrush); }
};

class CFont : public CGdiObject {
  DECLARE_DYNAMIC(CFont)
 public:
  static CFont* PASCAL FromHandle(HFONT hFont);
  BOOL CreateFontIndirect(const LOGFONT* lpLogFont);
  BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                  BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                  BYTE nQuality, BYTE nPitchAndFamily, LPCSTR lpszFacename);
  // nPointSize in tenths of a point, at the resolution of pDC (the screen when null).
  BOOL CreatePointFont(int nPointSize, LPCSTR lpszFaceName, CDC* pDC = nullptr);
  operator HFONT() const { return static_cast<HFONT>(m_hObject); }
  int GetLogFont(LOGFONT* pLogFont) { return GetObject(sizeof(LOGFONT), pLogFont); }
};

class CBitmap : public CGdiObject {
  DECLARE_DYNAMIC(CBitmap)
 public:
  static CBitmap* PASCAL FromHandle(HBITMAP hBitmap);
  // The bitmap resource of that id (or name) of the program.
  BOOL LoadBitmap(UINT nIDResource);
  BOOL LoadBitmap(LPCSTR lpszResourceName);
  // Rows of lpBits are padded to 16-bit boundaries. A monochrome row 20 pixels wide needs 20 bits,
  // which is 3 bytes, and so takes 4.
  BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits);
  BOOL CreateBitmapIndirect(LPBITMAP lpBitmap);
  // A fresh memory DC holds a monochrome bitmap, so passing one here gives a monochrome result;
  // pass the window's DC to get its color format.
  BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);
  int GetBitmap(BITMAP* pBitMap) { return GetObject(sizeof(BITMAP), pBitMap); }
  DWORD GetBitmapBits(DWORD dwCount, LPVOID lpBits) const;
  DWORD SetBitmapBits(DWORD dwCount, const void* lpBits);
  operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
};

// A device context. The base class deletes a DC it created (CreateCompatibleDC);
// the window DCs below give theirs back to the window.
class CDC : public CObject {
  DECLARE_DYNCREATE(CDC)
 public:
  CDC() = default;
  ~CDC() override;

  HDC m_hDC = nullptr;
  HDC m_hAttribDC = nullptr;
  operator HDC() const { return m_hDC; }
  // The handle (null when none). Never called through a null pointer (that is
  // undefined behaviour): callers that may have none check the pointer first.
  HDC GetSafeHdc() const { return m_hDC; }

  static CDC* PASCAL FromHandle(HDC hDC);
  static void PASCAL DeleteTempMap();
  BOOL Attach(HDC hDC);
  HDC Detach();

  BOOL CreateCompatibleDC(CDC* pDC);
  BOOL DeleteDC();
  int SaveDC();
  // Takes the number SaveDC returned, or a negative one counted back from the latest state, -1
  // being the last. Restoring an older state discards those above it: after three saves on a new
  // DC, restoring 1 drops 2 and 3 as well.
  BOOL RestoreDC(int nSavedDC);
  int GetDeviceCaps(int nIndex) const;

  // ---- objects: each returns the object it replaced (a temporary) ----
  CPen* SelectObject(CPen* pPen);
  CBrush* SelectObject(CBrush* pBrush);
  CFont* SelectObject(CFont* pFont);
  // Works only for a memory DC, and a bitmap can be in one DC at a time. Select the returned
  // bitmap back before deleting this one.
  CBitmap* SelectObject(CBitmap* pBitmap);
  CGdiObject* SelectObject(CGdiObject* pObject);
  HGDIOBJ SelectObject(HGDIOBJ hObject);
  CGdiObject* SelectStockObject(int nIndex);
  CPen* GetCurrentPen() const;
  CBrush* GetCurrentBrush() const;
  CFont* GetCurrentFont() const;
  CBitmap* GetCurrentBitmap() const;

  // ---- attributes ----
  COLORREF SetTextColor(COLORREF crColor);
  COLORREF GetTextColor() const;
  COLORREF SetBkColor(COLORREF crColor);
  COLORREF GetBkColor() const;
  int SetBkMode(int nBkMode);
  int GetBkMode() const;
  int SetROP2(int nDrawMode);
  int GetROP2() const;
  int SetStretchBltMode(int nStretchMode);
  int SetPolyFillMode(int nPolyFillMode);
  UINT SetTextAlign(UINT nFlags);
  UINT GetTextAlign() const;
  CPoint SetBrushOrg(int x, int y);

  // ---- mapping ----
  int SetMapMode(int nMapMode);
  int GetMapMode() const;
  CSize SetWindowExt(int cx, int cy);
  CSize SetWindowExt(SIZE size) { return SetWindowExt(size.cx, size.cy); }
  // The extents count only as a ratio, and only in the isotropic and anisotropic modes. With a
  // window extent of 1000, a viewport extent of 200 and both origins 0, logical 500 becomes device
  // 500 * 200 / 1000 = 100. In isotropic mode set the window extent first, because GDI adjusts the
  // viewport to it.
  CSize SetViewportExt(int cx, int cy);
  CSize SetViewportExt(SIZE size) { return SetViewportExt(size.cx, size.cy); }
  CPoint SetWindowOrg(int x, int y);
  CPoint SetWindowOrg(POINT point) { return SetWindowOrg(point.x, point.y); }
  CPoint SetViewportOrg(int x, int y);
  CPoint SetViewportOrg(POINT point) { return SetViewportOrg(point.x, point.y); }
  CPoint OffsetViewportOrg(int nWidth, int nHeight);
  CSize GetWindowExt() const;
  CSize GetViewportExt() const;
  CPoint GetWindowOrg() const;
  CPoint GetViewportOrg() const;
  void LPtoDP(LPPOINT lpPoints, int nCount = 1) const;
  // Where the logical y axis points up, a converted rectangle can have its top and bottom
  // reversed. CRect counts that as empty until NormalizeRect is called.
  void LPtoDP(LPRECT lpRect) const;
  void DPtoLP(LPPOINT lpPoints, int nCount = 1) const;
  void DPtoLP(LPRECT lpRect) const;

  // ---- clipping ----
  int IntersectClipRect(int x1, int y1, int x2, int y2);
  int IntersectClipRect(LPCRECT lpRect);
  int ExcludeClipRect(int x1, int y1, int x2, int y2);
  int ExcludeClipRect(LPCRECT lpRect);
  int GetClipBox(LPRECT lpRect) const;

  // ---- drawing ----
  CPoint MoveTo(int x, int y);
  CPoint MoveTo(POINT point) { return MoveTo(point.x, point.y); }
  BOOL LineTo(int x, int y);
  BOOL LineTo(POINT point) { return LineTo(point.x, point.y); }
  CPoint GetCurrentPosition() const;
  BOOL Polyline(const POINT* lpPoints, int nCount);
  BOOL Polygon(const POINT* lpPoints, int nCount);
  // The right and bottom edges are left out: with a one-pixel pen and no scaling, 0, 0, 10, 10
  // covers pixels 0 to 9 each way.
  BOOL Rectangle(int x1, int y1, int x2, int y2);
  BOOL Rectangle(LPCRECT lpRect);
  BOOL RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
  BOOL Ellipse(int x1, int y1, int x2, int y2);
  BOOL Ellipse(LPCRECT lpRect);
  COLORREF SetPixel(int x, int y, COLORREF crColor);
  COLORREF GetPixel(int x, int y) const;
  void FillRect(LPCRECT lpRect, CBrush* pBrush);
  void FillSolidRect(LPCRECT lpRect, COLORREF clr);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
  void FrameRect(LPCRECT lpRect, CBrush* pBrush);
  void InvertRect(LPCRECT lpRect);
  void DrawFocusRect(LPCRECT lpRect);
  BOOL DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags);
  void Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight);
  void Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight);

  // ---- text ----
  int DrawText(LPCSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat);
  // lpRect is not const because DT_CALCRECT makes the call measure the text and write the size
  // back instead of drawing.
  int DrawText(const CString& str, LPRECT lpRect, UINT nFormat);
  BOOL TextOut(int x, int y, LPCSTR lpszString, int nCount);
  BOOL TextOut(int x, int y, const CString& str);
  BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCSTR lpszString, UINT nCount, LPINT lpDxWidths);
  CSize GetTextExtent(LPCSTR lpszString, int nCount) const;
  CSize GetTextExtent(const CString& str) const;
  BOOL GetTextMetrics(LPTEXTMETRIC lpMetrics) const;

  // ---- blits ----
  BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop);
  BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                  int nSrcHeight, DWORD dwRop);
  BOOL PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop);
};

// The DC of a window's WM_PAINT (BeginPaint and EndPaint).
class CPaintDC : public CDC {
  DECLARE_DYNAMIC(CPaintDC)
 public:
  // Belongs in a WM_PAINT handler only. BeginPaint also validates the update region; a handler
  // that skips it without validating otherwise keeps getting WM_PAINT.
  explicit CPaintDC(CWnd* pWnd);
  ~CPaintDC() override;

  PAINTSTRUCT m_ps{};

 protected:
  HWND m_hWnd;
};

// A window's client-area DC outside painting (GetDC and ReleaseDC).
class CClientDC : public CDC {
  DECLARE_DYNAMIC(CClientDC)
 public:
  explicit CClientDC(CWnd* pWnd);
  ~CClientDC() override;

 protected:
  HWND m_hWnd;
};

// The DC of a whole window, non-client area included.
class CWindowDC : public CDC {
  DECLARE_DYNAMIC(CWindowDC)
 public:
  explicit CWindowDC(CWnd* pWnd);
  ~CWindowDC() override;

 protected:
  HWND m_hWnd;
};
