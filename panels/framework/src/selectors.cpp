// CListSelector and CStepSelector: a face of two arrows round a name, and a
// list drawn with the DC's pen and brush under it when open.
#include <algorithm>
#include <cstring>

#include "skin_widgets.h"

namespace {

// Arial 12 x 4 in the character set of the system's language, for one draw.
class ListFont {
 public:
  explicit ListFont(CDC* pDC) : m_dc(pDC) {
    m_font.CreateFont(12, 4, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ListCharsetOf(GetSystemDefaultLangID()),
                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH, "Arial");
    m_old = pDC->SelectObject(&m_font);
  }
  ~ListFont() {
    m_dc->SelectObject(m_old);
    m_font.DeleteObject();
  }

 private:
  CDC* m_dc;
  CFont m_font;
  CFont* m_old = nullptr;
};

// The name in slot `index`, at most `limit` characters and never past its slot.
CString slot_name(const char* names, int stride, int count, int index, int limit) {
  if (names == nullptr || stride <= 0 || index < 0 || index >= count) return CString();
  const char* slot = names + static_cast<size_t>(index) * stride;
  size_t n = strnlen(slot, static_cast<size_t>(stride));
  n = std::min(n, static_cast<size_t>(std::max(limit, 0)));
  return CString(std::string(slot, n).c_str());
}

// The face's part under x (relative): 0 left arrow, 1 name, 2 right arrow.
int face_part(int x, int faceWidth, int middleWidth) {
  int left = (faceWidth - middleWidth) / 2;
  if (x < left) return 0;
  if (x < left + middleWidth) return 1;
  return 2;
}

void text_in(CDC* pDC, const CString& text, int l, int t, int r, int b, UINT format) {
  CRect box(l, t, r, b);
  pDC->DrawText(text, &box, format);
}

// A selector's face: its box at (x, y), and `name` in black in it, in the
// list font, placed by `format` (`top` moves its box's top down).
void draw_face(CDC* pDC, const CString& name, int x, int y, int width, int height, int top, UINT format) {
  pDC->Rectangle(x, y, x + width, y + height);
  ListFont font(pDC);
  pDC->SetTextColor(RGB(0, 0, 0));
  pDC->SetBkColor(RGB(255, 255, 255));
  pDC->SetBkMode(TRANSPARENT);
  text_in(pDC, name, x, y + top, x + width, y + height, format);
}

}  // namespace

// ---- CListSelector ----

void CListSelector::Init(const ListSelectorStyle* style, int faceX, int faceY, int listX, int listY) {
  *this = CListSelector();
  m_pStyle = style;
  m_faceX = faceX;
  m_faceY = faceY;
  m_listX = listX;
  m_listY = listY;
  m_scrollX = listX + style->listWidth - 1;
  m_scrollY = listY;
}

CString CListSelector::Name(int index) const {
  const ListSelectorStyle& s = *m_pStyle;
  return slot_name(s.names, s.stride, s.count, index, s.stride - 2);
}

void CListSelector::DrawFace(CDC* pDC) {
  const ListSelectorStyle& s = *m_pStyle;
  draw_face(pDC, Name(m_selection), m_faceX, m_faceY, s.faceWidth, s.faceHeight, 1, DT_CENTER | DT_BOTTOM);
  // The top row that shows the selection as near the middle as the list allows.
  int half = s.visibleRows / 2;
  if (m_selection < half)
    m_top = 0;
  else if (m_selection + half < s.count)
    m_top = static_cast<short>(m_selection - half);
  else
    m_top = static_cast<short>(std::max(0, s.count - s.visibleRows));
}

void CListSelector::DrawList(CDC* pDC, CBitmap* face) {
  const ListSelectorStyle& s = *m_pStyle;
  if (!m_open) {
    RestoreBackground(pDC, face, m_listX, m_listY, s.scrollWidth + s.listWidth + 2, s.listHeight);
    return;
  }
  pDC->Rectangle(m_listX, m_listY, m_listX + s.listWidth, m_listY + s.listHeight);
  int h = s.visibleRows > 0 ? s.listHeight / s.visibleRows : s.listHeight;
  {
    ListFont font(pDC);
    pDC->SetBkMode(OPAQUE);
    for (int j = 0; j < s.visibleRows && m_top + j < s.count; ++j) {
      int row = m_top + j;
      bool lit = row == m_highlight;
      pDC->SetTextColor(lit ? RGB(255, 255, 255) : RGB(0, 0, 0));
      pDC->SetBkColor(lit ? RGB(0, 0, 0) : RGB(255, 255, 255));
      int top = m_listY + j * h + 3;
      text_in(pDC, Name(row), m_listX + 1, top, m_listX + s.listWidth, top + h - 1, DT_CENTER);
    }
  }
  if (s.count <= s.visibleRows) return;
  int x = m_scrollX, y = m_scrollY, w = s.scrollWidth, a = s.arrowHeight;
  pDC->Rectangle(x, y, x + w, y + s.listHeight);
  pDC->Rectangle(x, y, x + w, y + a);
  POINT up[] = {{x + w / 2, y + a / 4}, {x + w / 4, y + 3 * a / 4}, {x + 3 * w / 4, y + 3 * a / 4}, {x + w / 2, y + a / 4}};
  pDC->Polyline(up, 4);
  int bottom = y + s.listHeight - a;
  pDC->Rectangle(x, bottom, x + w, bottom + a);
  POINT down[] = {{x + w / 2, bottom + 3 * a / 4}, {x + w / 4, bottom + a / 4}, {x + 3 * w / 4, bottom + a / 4},
                  {x + w / 2, bottom + 3 * a / 4}};
  pDC->Polyline(down, 4);
  int track = s.listHeight - 2 * a;
  m_thumbHeight = track * s.visibleRows / s.count;
  m_thumbOffset = (track - m_thumbHeight) * m_top / (s.count - s.visibleRows);
  pDC->Rectangle(x + 1, y + a + m_thumbOffset, x + w - 1, y + a + m_thumbOffset + m_thumbHeight);
}

int CListSelector::HitPart(int x) const { return face_part(x, m_pStyle->faceWidth, m_pStyle->middleWidth); }

int CListSelector::ItemFromY(int y) const {
  const ListSelectorStyle& s = *m_pStyle;
  int h = s.visibleRows > 0 ? s.listHeight / s.visibleRows : 0;
  if (h <= 0) return m_top;
  // The rows leave a strip at the bottom: it belongs to the last row shown.
  return std::clamp(m_top + y / h, 0, std::max(0, s.count - 1));
}

int CListSelector::ScrollPosFromY(int y) const {
  const ListSelectorStyle& s = *m_pStyle;
  int a = s.arrowHeight;
  int track = s.listHeight - 2 * a;
  if (track <= 0) return m_top;
  if (y >= m_listY + a && y < m_listY + s.listHeight - a / 2) return s.count * (y - a / 2 - m_listY - a) / track;
  return m_top;
}

int CListSelector::HitScrollBar(int x, int y) const {
  const ListSelectorStyle& s = *m_pStyle;
  int a = s.arrowHeight;
  if (x < m_scrollX || x >= m_scrollX + s.scrollWidth || y < m_scrollY || y >= m_scrollY + s.listHeight) return 0;
  if (y < m_scrollY + a) return 1;
  if (y < m_scrollY + a + m_thumbOffset) return 2;
  if (y < m_scrollY + a + m_thumbOffset + m_thumbHeight) return 3;
  if (y >= m_listY + s.listHeight - a) return 5;
  return 4;
}

void CListSelector::SetSelection(int index) {
  m_selection = m_highlight = static_cast<short>(std::clamp(index, 0, std::max(0, m_pStyle->count - 1)));
}

void CListSelector::SetHighlight(int index) {
  if (index >= 0 && index < m_pStyle->count) m_highlight = static_cast<short>(index);
}

void CListSelector::SetTopIndex(int index) {
  m_top = static_cast<short>(std::clamp(index, 0, std::max(0, m_pStyle->count - m_pStyle->visibleRows)));
}

CRect CListSelector::GetRect() const {
  return CRect(m_faceX, m_faceY, m_faceX + m_pStyle->faceWidth, m_faceY + m_pStyle->faceHeight);
}

CRect CListSelector::GetListRect() const {
  const ListSelectorStyle& s = *m_pStyle;
  return CRect(m_listX, m_listY, m_listX + s.listWidth + s.scrollWidth + 2, m_listY + s.listHeight);
}

// ---- CStepSelector ----

void CStepSelector::Init(const StepSelectorStyle* style, int faceX, int faceY, int listX, int listY) {
  *this = CStepSelector();
  m_pStyle = style;
  m_faceX = faceX;
  m_faceY = faceY;
  m_listX = listX;
  m_listY = listY;
}

CString CStepSelector::Name(int index) const {
  const StepSelectorStyle& s = *m_pStyle;
  return slot_name(s.names, s.stride, s.count, index, s.stride);
}

void CStepSelector::DrawFace(CDC* pDC) {
  const StepSelectorStyle& s = *m_pStyle;
  draw_face(pDC, Name(m_selection), m_faceX, m_faceY, s.faceWidth, s.faceHeight, 0, DT_CENTER);
}

void CStepSelector::DrawList(CDC* pDC, CBitmap* face) {
  const StepSelectorStyle& s = *m_pStyle;
  if (!m_open) {
    RestoreBackground(pDC, face, m_listX, m_listY, s.listWidth, s.listHeight);
    return;
  }
  pDC->Rectangle(m_listX, m_listY, m_listX + s.listWidth, m_listY + s.listHeight);
  int h = s.count > 0 ? s.listHeight / s.count : s.listHeight;
  ListFont font(pDC);
  pDC->SetBkMode(OPAQUE);
  for (int i = 0; i < s.count; ++i) {
    bool lit = i == m_highlight;
    pDC->SetTextColor(lit ? RGB(255, 255, 255) : RGB(0, 0, 0));
    pDC->SetBkColor(lit ? RGB(0, 0, 0) : RGB(255, 255, 255));
    int top = m_listY + i * h + 3;
    text_in(pDC, Name(i), m_listX + 6, top, m_listX + s.listWidth + 5, top + h - 1, DT_LEFT);
  }
}

int CStepSelector::HitPart(int x) const { return face_part(x, m_pStyle->faceWidth, m_pStyle->middleWidth); }

int CStepSelector::ItemFromY(int y) const {
  const StepSelectorStyle& s = *m_pStyle;
  int h = s.count > 0 ? s.listHeight / s.count : 0;
  if (h <= 0) return m_selection;
  return std::clamp(y / h, 0, std::max(0, s.count - 1));
}

void CStepSelector::SetSelection(int index) {
  m_selection = m_highlight = static_cast<short>(std::clamp(index, 0, std::max(0, m_pStyle->count - 1)));
}

void CStepSelector::SetHighlight(int index) {
  if (index >= 0 && index < m_pStyle->count) m_highlight = static_cast<short>(index);
}

CRect CStepSelector::GetRect() const {
  return CRect(m_faceX, m_faceY, m_faceX + m_pStyle->faceWidth, m_faceY + m_pStyle->faceHeight);
}

CRect CStepSelector::GetListRect() const {
  return CRect(m_listX, m_listY, m_listX + m_pStyle->listWidth, m_listY + m_pStyle->listHeight);
}
