// CLevelMeter, a bar of segments copied from a strip bitmap, and CNeedleMeter,
// a needle over a scale.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "skin_widgets.h"

// ---- CLevelMeter ----

void CLevelMeter::Init(const LevelMeterStyle* style, int x, int y) {
  m_pStyle = style;
  m_x = x;
  m_y = y;
  m_peakHold = 0;
  // The meter starts empty, with no change pending between the previous and the current position.
  m_position = m_prevPosition = m_last = m_held = m_highest = style->lowest;
  // Positions per tenfold change in level. A span of 1 or less has no positive logarithm to divide
  // by and gives 0.
  m_K = style->span > 1 ? style->count / std::log10(style->span) : 0;
  m_step = style->count > 0 ? (style->highest - style->lowest) / style->count : 1;
}

void CLevelMeter::SetLevel(float level) {
  if (!(level < 0)) return;  // 0 dB and above, and what is not a number, are ignored
  const LevelMeterStyle& s = *m_pStyle;
  m_last = level;
  m_highest = std::max(m_highest, level);
  // The scale is logarithmic in the decibel value itself. With 20 segments and a span of 100, m_K
  // is 10, so -1 gives 1, -10 gives -9 and -100 gives -19, before the clamp.
  float p = 1 - m_K * std::log10(-level);
  p = std::clamp(p, s.lowest, s.highest);
  m_prevPosition = m_position;
  if (p >= m_position)
    m_position = p;  // rises at once
  else
    m_position = p + (m_position - p) * 0.6666667f;  // falls by a third of the way
  // The held mark only rises here; ResetPeak brings it down. It follows the drawn position,
  // whereas m_highest keeps the raw level.
  if (m_peakHold == 1 && m_held < m_position) m_held = m_position;
}

void CLevelMeter::SetPeakHold(int on) {
  m_peakHold = on;
  // Holding starts from the present position, so a peak from an earlier hold does not reappear.
  if (on) ResetPeak();
}

void CLevelMeter::ResetPeak() {
  m_held = m_position;
  m_highest = m_last;
}

int CLevelMeter::SegmentsOf(float position) const {
  if (m_step == 0) return 0;
  // Rounds to the nearest segment. With a lowest position of -19 and a step of 1, position -9
  // lights 10.
  int n = static_cast<int>((position - m_pStyle->lowest) / m_step + 0.5f);
  return std::clamp(n, 0, m_pStyle->count);
}

void CLevelMeter::Draw(CDC* pDC) {
  const LevelMeterStyle& s = *m_pStyle;
  int pitch = s.segmentHeight + s.gap;
  int lit = SegmentsOf(m_position);
  // The height of the unlit part above the bar. With a pitch of 4 and 5 of 20 segments lit it is 4
  // * 15 + 1 = 61. The strip holds the lit bar at column 1 and the unlit one at segmentWidth + 3,
  // both at the meter's own heights, so source and target rows agree.
  int u = pitch * (s.count - lit) + 1;
  if (lit < s.count) CopyBitmap(pDC, m_x, m_y, s.segmentWidth, u, s.strip, s.segmentWidth + 3, 0);
  if (lit > 0) CopyBitmap(pDC, m_x, m_y + u, s.segmentWidth, lit * pitch, s.strip, 1, u);
  int held = SegmentsOf(m_held);
  if (m_peakHold && held > 0)
    CopyBitmap(pDC, m_x, m_y + pitch * (s.count - held) + 1, s.segmentWidth, s.segmentHeight, s.peak);
}

// Repaints only the segments between the previous and the current position. It should follow each
// SetLevel, which keeps just one previous position; a skipped call would leave old segments on the
// screen.
void CLevelMeter::DrawChange(CDC* pDC) {
  const LevelMeterStyle& s = *m_pStyle;
  int pitch = s.segmentHeight + s.gap;
  int c = SegmentsOf(m_position), f = SegmentsOf(m_prevPosition), h = SegmentsOf(m_held);
  if (c == f) return;
  int d = std::abs(c - f) * pitch;
  if (c < f) {
    // The top of the highest segment that goes dark. With 20 segments, a gap of 1 and a pitch of
    // 4, falling from 10 to 7 starts at 1 + 40 = 41 and covers 12 rows.
    int t = s.gap + (s.count - f) * pitch;
    if (m_peakHold && f == h) {  // the held segment stays
      t += s.segmentHeight;
      d -= s.segmentHeight;
    }
    CopyBitmap(pDC, m_x, m_y + t, s.segmentWidth, d, s.strip, s.segmentWidth + 3, t);
  } else {
    int t = s.gap + (s.count - c) * pitch;
    // Reaches one segment further down, to paint lit over the peak mark that may have stood on the
    // old top segment.
    if (m_peakHold && f > 0) d += s.segmentHeight + s.gap;
    CopyBitmap(pDC, m_x, m_y + t, s.segmentWidth, d, s.strip, 1, t);
    if (m_peakHold && c == h && h > 0) CopyBitmap(pDC, m_x, m_y + t, s.segmentWidth, s.segmentHeight, s.peak);
  }
}

CRect CLevelMeter::GetRect() const {
  const LevelMeterStyle& s = *m_pStyle;
  return CRect(m_x, m_y, m_x + s.segmentWidth, m_y + s.count * (s.segmentHeight + s.gap) + 1);
}

// ---- CNeedleMeter ----

namespace {

// The needle's tip and the box it spans for an angle; `round` adds the 0.5
// that the drawing rounds the box with.
void needle_box(const NeedleMeterStyle& s, float angle, bool round, int* x, int* y, int* w, int* h) {
  // Only the part of the needle beyond innerRadius is drawn, so the box spans that part and not
  // the whole way to the pivot.
  float reach = s.length - s.innerRadius;
  float half = round ? 0.5f : 0.0f;
  *w = static_cast<int>(std::fabs(std::sin(angle)) * reach + half);
  *h = static_cast<int>(std::cos(angle) * reach + half);
  int tipX = static_cast<int>(std::sin(angle) * s.length + 0.5f) + s.pivotX;
  int tipY = s.pivotY - static_cast<int>(std::cos(angle) * s.length + 0.5f);
  *x = angle < 0 ? tipX : tipX - *w;
  *y = tipY;
}

// GetVersion leaves the top bit clear on the NT family.
bool nt_family() { return (GetVersion() & 0x80000000u) == 0; }

}  // namespace

void CNeedleMeter::Init(const NeedleMeterStyle* style, int x, int y) {
  m_pStyle = style;
  m_x = x;
  m_y = y;
  float range = style->maximum - style->minimum;
  m_k = range != 0 ? (style->maxAngle - style->minAngle) / range : 0;
  m_level = style->minimum;
  m_angle = style->minAngle;
  // Gives the first DrawNeedle a valid old box to restore.
  needle_box(*style, m_angle, false, &m_boxX, &m_boxY, &m_boxWidth, &m_boxHeight);
}

void CNeedleMeter::SetLevel(float level) {
  const NeedleMeterStyle& s = *m_pStyle;
  if (std::isnan(level)) level = s.minimum;
  m_level = std::clamp(level, s.minimum, s.maximum);
}

void CNeedleMeter::DrawNeedle(CDC* pDC) {
  const NeedleMeterStyle& s = *m_pStyle;
  bool nt = nt_family();
  // Off with the old needle: its box again from the scale.
  CopyBitmap(pDC, m_x + m_boxX, m_y + m_boxY, m_boxWidth + 1, m_boxHeight + (nt ? 1 : 0), s.scale, m_boxX, m_boxY);
  // The old box must be restored from the scale before this point, because needle_box below
  // overwrites it.
  m_angle = (m_level - s.minimum) * m_k + s.minAngle;
  needle_box(s, m_angle, true, &m_boxX, &m_boxY, &m_boxWidth, &m_boxHeight);
  int x = m_x + m_boxX, y = m_y + m_boxY;
  if (nt) {
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* old = pDC->SelectObject(&pen);
    if (m_boxWidth == 0) {
      pDC->MoveTo(x, y);
      pDC->LineTo(x, y + m_boxHeight);
    } else if (m_angle < -0.015f) {
      pDC->MoveTo(x, y);
      pDC->LineTo(x + m_boxWidth, y + m_boxHeight);
    } else if (m_angle > 0.015f) {
      pDC->MoveTo(x + m_boxWidth, y);
      pDC->LineTo(x, y + m_boxHeight);
    }
    // The pen has to leave the DC before it is destroyed at the end of the block.
    pDC->SelectObject(old);
    return;
  }
  // Elsewhere the needle is its bitmap stretched into the box, mirrored for
  // the right half.
  CDC mem;
  mem.CreateCompatibleDC(pDC);
  CBitmap* old = mem.SelectObject(s.needleMask);
  // An upright needle has a box of width 0, which StretchBlt would not draw.
  int w = m_boxWidth == 0 ? 1 : m_boxWidth;
  bool mirror = m_angle > 0.015f;
  // A negative source width mirrors the bitmap: reading starts at column 29 and runs to the left.
  int sx = mirror ? 29 : 0, sw = mirror ? -30 : 29, sh = mirror ? 30 : 29;
  // The mask is ANDed in first to clear the needle's shape, then the image is XORed into it; the
  // two steps cannot change places.
  pDC->StretchBlt(x, y, w, m_boxHeight, &mem, sx, 0, sw, sh, SRCAND);
  mem.SelectObject(s.needle);
  pDC->StretchBlt(x, y, w, m_boxHeight, &mem, sx, 0, sw, sh, SRCINVERT);
  mem.SelectObject(old);
}

void CNeedleMeter::Draw(CDC* pDC) {
  const NeedleMeterStyle& s = *m_pStyle;
  CopyBitmap(pDC, m_x, m_y, s.width, s.height, s.scale);
  // After the full scale is drawn, the same routine adds the needle. For a new level alone
  // DrawNeedle is enough, since it restores the old box itself.
  DrawNeedle(pDC);
}

CRect CNeedleMeter::GetRect() const { return CRect(m_x, m_y, m_x + m_pStyle->width, m_y + m_pStyle->height); }
