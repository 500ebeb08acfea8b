// CFader: a cap on a straight track from its minimum end to its maximum end.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "skin_widgets.h"

void CFader::Init(const FaderStyle* style, int x, int y) {
  // The style is kept by pointer and must outlive the fader.
  m_pStyle = style;
  m_x = x;
  m_y = y;
  m_value = style->minimum;
  m_capX = static_cast<float>(style->startX);
  m_capY = static_cast<float>(style->startY);
}

void CFader::SetValue(float value) {
  const FaderStyle& s = *m_pStyle;
  // NaN has to be replaced before the clamp, which would let it through.
  if (std::isnan(value)) value = s.minimum;
  value = std::clamp(value, s.minimum, s.maximum);
  m_value = value;
  float range = s.maximum - s.minimum;
  // An empty range puts the cap at the start of the track instead of dividing by zero.
  float along = range != 0 ? (value - s.minimum) / range : 0;
  // The end may lie above or left of the start. With values 0 to 10 and startY 100, endY 20, a
  // value of 5 gives 100 - 80 * 0.5 = 60.
  m_capX = s.startX + (s.endX - s.startX) * along;
  m_capY = s.startY + (s.endY - s.startY) * along;
}

float CFader::ValueFromPoint(int x, int y) {
  const FaderStyle& s = *m_pStyle;
  // Points off the track count as its nearest end. The min and max are needed because the track
  // may run backwards.
  int u = std::clamp(x - m_x, std::min(s.startX, s.endX), std::max(s.startX, s.endX));
  int v = std::clamp(y - m_y, std::min(s.startY, s.endY), std::max(s.startY, s.endY));
  float value;
  // The longer axis decides the value and the other is ignored, which also keeps the divisor from
  // being zero.
  if (std::abs(s.endY - s.startY) < std::abs(s.endX - s.startX))
    value = s.minimum + (s.maximum - s.minimum) / (s.endX - s.startX) * (u - s.startX);
  else if (s.endY != s.startY)
    value = s.minimum + (s.maximum - s.minimum) / (s.endY - s.startY) * (v - s.startY);
  else
    return m_value;  // a track of no length
  SetValue(std::trunc(value + 0.5f));
  return m_value;
}

void CFader::Draw(CDC* pDC) {
  const FaderStyle& s = *m_pStyle;
  // Redrawing the track wipes the cap from its old place before it is drawn at the new one.
  CopyBitmap(pDC, m_x, m_y, s.width, s.height, s.track);
  MaskedDraw(pDC, m_x + static_cast<int>(m_capX) - s.capWidth / 2, m_y + static_cast<int>(m_capY) - s.capHeight / 2,
             s.capWidth, s.capHeight, s.cap, s.capMask);
}

CRect CFader::GetRect() const { return CRect(m_x, m_y, m_x + m_pStyle->width, m_y + m_pStyle->height); }
