// CKnob: a ball on a circle, its angle proportional to the value.
#include <cmath>

#include "skin_widgets.h"

namespace {
constexpr float kHalfPi = 1.5707964f;
}

void CKnob::Init(const KnobStyle* style, int x, int y) {
  // The knob copies this style, so the caller's need not last. A style given to SetStyle later is
  // only pointed to and must outlive its use.
  m_own = *style;
  m_x = x;
  m_y = y;
  m_focus = 0;
  SetStyle(&m_own);
  m_value = m_pStyle->minimum;
  // Starts at the centre so that the first Draw has a valid old ball position to restore.
  m_ballX = x + m_pStyle->centerX;
  m_ballY = y + m_pStyle->centerY;
}

void CKnob::SetStyle(const KnobStyle* style) {
  m_pStyle = style;
  float range = style->maximum - style->minimum;
  // Radians per unit of value. It is 0 for an empty range, which ValueFromPoint tests before
  // dividing by it.
  m_k = range != 0 ? (style->maxAngle - style->minAngle) / range : 0;
}

void CKnob::SetValue(float value) {
  if (value < m_pStyle->minimum) value = m_pStyle->minimum;
  if (value > m_pStyle->maximum) value = m_pStyle->maximum;
  // NaN passes both comparisons above because each is false for it.
  if (std::isnan(value)) value = m_pStyle->minimum;
  m_value = value;
}

float CKnob::ValueFromPoint(int x, int y) const {
  const KnobStyle& s = *m_pStyle;
  int dx = x - m_x - s.centerX, dy = y - m_y - s.centerY;
  float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
  // This also keeps d away from zero for the divisions below.
  if (d <= 3.0f || m_k == 0) return m_value;  // the dead zone round the centre
  float angle;
  // Angles are measured from straight up, positive to the right. The upper half gives -pi/2 to
  // pi/2 and the lower quarters carry on to pi and -pi; straight down counts as -pi.
  if (dy <= 0)
    angle = std::asin(dx / d);
  else if (dx > 0)
    angle = std::acos(dx / d) + kHalfPi;
  else
    angle = -(std::acos(-dx / d) + kHalfPi);
  // The result may lie outside the range; SetValue limits it. With values 0 to 10 over angles -2.5
  // to 2.5, m_k is 0.5 and a point straight up gives 2.5 / 0.5 = 5.
  return (angle - s.minAngle) / m_k + s.minimum;
}

void CKnob::Draw(CDC* pDC, CBitmap* face, CBitmap* ballImage, CBitmap* ballMask) {
  const KnobStyle& s = *m_pStyle;
  RestoreBackground(pDC, face, m_x, m_y, s.width, s.height);
  int r = static_cast<int>(s.ballRadius);
  int size = static_cast<int>(2 * s.ballRadius);
  // The old ball is erased separately, since its box may reach beyond the knob's rectangle. This
  // must come before m_ballX and m_ballY are recomputed.
  RestoreBackground(pDC, face, m_ballX - r, m_ballY - r, size, size);
  float angle = (m_value - s.minimum) * m_k + s.minAngle;
  m_ballX = m_x + s.centerX + static_cast<int>(std::sin(angle) * s.radius + 0.5f);
  // Subtracted because y grows downwards.
  m_ballY = m_y + s.centerY - static_cast<int>(std::cos(angle) * s.radius + 0.5f);
  MaskedDraw(pDC, m_ballX - r, m_ballY - r, size, size, ballImage, ballMask);
  if (m_focus == 1) {
    // The focus mark inverts the knob's outline; the DC's raster operation is
    // put back afterwards, so later drawing on it is not inverted too.
    int oldRop = pDC->SetROP2(R2_NOT);
    CGdiObject* oldBrush = pDC->SelectStockObject(NULL_BRUSH);
    pDC->Rectangle(m_x, m_y, m_x + s.width, m_y + s.height);
    pDC->SelectObject(oldBrush);
    pDC->SetROP2(oldRop);
  }
}

CRect CKnob::GetRect() const { return CRect(m_x, m_y, m_x + m_pStyle->width, m_y + m_pStyle->height); }
