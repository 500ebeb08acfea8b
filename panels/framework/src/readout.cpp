// CReadout: a number through a printf format, a text, or both, in a box.
#include <cstdio>
#include <cstring>

#include "skin_widgets.h"

namespace {

// Copies at most kTextBytes - 1 characters and ends the copy.
void copy_text(char (&out)[CReadout::kTextBytes], const char* in) {
  std::snprintf(out, sizeof out, "%s", in ? in : "");
}

}  // namespace

void CReadout::Init(const ReadoutStyle* style, int x, int y) {
  *this = CReadout();
  m_pStyle = style;
  m_x = x;
  m_y = y;
}

void CReadout::SetFormat(const char* format) { copy_text(m_format, format); }

void CReadout::SetText(int mode, const char* text) {
  m_mode = mode;
  copy_text(m_text, text);
}

CRect CReadout::GetRect() const { return CRect(m_x, m_y, m_x + m_pStyle->width, m_y + m_pStyle->height); }

CString CReadout::Text() const {
  // The text is built in kTextBytes and cut there, whatever the format and text give.
  char text[kTextBytes] = "";
  if (m_mode == 1) {
    copy_text(text, m_text);
  } else {
    std::snprintf(text, sizeof text, m_format, static_cast<double>(m_value));
    if (m_mode == 2) {
      size_t used = std::strlen(text);
      std::snprintf(text + used, sizeof text - used, "%s", m_text);
    }
  }
  return CString(text);
}

void CReadout::Draw(CDC* pDC, CBitmap* face) {
  if (!m_erasePending && !m_visible) return;
  const ReadoutStyle& s = *m_pStyle;
  if (s.mode == 1) {
    CBrush brush(s.background);
    CBrush* old = pDC->SelectObject(&brush);
    pDC->Rectangle(m_x, m_y, m_x + s.width, m_y + s.height);  // outlined with the DC's current pen
    pDC->SelectObject(old);
  } else {
    RestoreBackground(pDC, face, m_x, m_y, s.width, s.height);
  }
  if (!m_visible) {
    m_erasePending = 0;
    return;
  }
  CString text = Text();
  CFont font;
  font.CreateFont(12, 4, 0, 0, 450, FALSE, FALSE, FALSE, 255, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                  DEFAULT_QUALITY, VARIABLE_PITCH, "Arial");
  CFont* old = pDC->SelectObject(&font);
  pDC->SetTextColor(s.text);
  pDC->SetBkColor(s.background);
  if (s.mode != 0) pDC->SetBkMode(s.mode);
  CRect box(m_x, m_y, m_x + s.width, m_y + s.height + 5);
  pDC->DrawText(text, &box, DT_CENTER | DT_VCENTER);
  pDC->SelectObject(old);
  font.DeleteObject();
}
