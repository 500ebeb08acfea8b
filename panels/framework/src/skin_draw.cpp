// What the widgets share: copying from a bitmap, the masked draw, and the
// list widgets' character set.
#include "skin_widgets.h"

namespace {

// A memory DC holding `bitmap` for the length of one copy.
class BitmapSource {
 public:
  BitmapSource(CDC* pDC, CBitmap* bitmap) {
    m_dc.CreateCompatibleDC(pDC);
    m_old = m_dc.SelectObject(bitmap);
  }
  ~BitmapSource() {
    m_dc.SelectObject(m_old);
    m_dc.DeleteDC();
  }
  void Select(CBitmap* bitmap) { m_dc.SelectObject(bitmap); }
  CDC* dc() { return &m_dc; }

 private:
  CDC m_dc;
  CBitmap* m_old = nullptr;
};

}  // namespace

void CopyBitmap(CDC* pDC, int x, int y, int w, int h, CBitmap* bitmap, int sx, int sy) {
  if (bitmap == nullptr || bitmap->GetSafeHandle() == nullptr) return;
  BitmapSource src(pDC, bitmap);
  pDC->BitBlt(x, y, w, h, src.dc(), sx, sy, SRCCOPY);
}

void RestoreBackground(CDC* pDC, CBitmap* face, int x, int y, int w, int h) { CopyBitmap(pDC, x, y, w, h, face, x, y); }

void MaskedDraw(CDC* pDC, int x, int y, int w, int h, CBitmap* image, CBitmap* mask) {
  if (image == nullptr || mask == nullptr || image->GetSafeHandle() == nullptr || mask->GetSafeHandle() == nullptr)
    return;
  BitmapSource src(pDC, mask);
  pDC->BitBlt(x, y, w, h, src.dc(), 0, 0, SRCAND);
  src.Select(image);
  pDC->BitBlt(x, y, w, h, src.dc(), 0, 0, SRCINVERT);
}

CSize BitmapSize(CBitmap* bitmap) {
  BITMAP bm{};
  if (bitmap == nullptr || bitmap->GetSafeHandle() == nullptr || !bitmap->GetObject(sizeof bm, &bm)) return CSize(0, 0);
  return CSize(bm.bmWidth, bm.bmHeight);
}

BYTE ListCharsetOf(LANGID language) {
  switch (language % 16) {
    case 1:
    case 2: return 134;
    case 4: return 136;
    default: return 255;
  }
}
