// The widgets drawn from masked bitmaps by state: CStateButton, CLedSwitch
// and CIndicator.
#include "skin_widgets.h"

// ---- CStateButton ----

void CStateButton::Init(const ButtonBitmaps* set, int x, int y) {
  *this = CStateButton();
  // The set is kept by pointer and read on each Draw and GetRect, so it must outlive the button.
  m_pSet = set;
  m_x = x;
  m_y = y;
}

void CStateButton::Draw(CDC* pDC) {
  // A state other than kOff and kPressed takes the on image. The three images share one mask and
  // one size, so changing state never changes the area covered.
  CBitmap* image = m_state == kOff ? m_pSet->off : m_state == kPressed ? m_pSet->pressed : m_pSet->on;
  MaskedDraw(pDC, m_x, m_y, m_pSet->width, m_pSet->height, image, m_pSet->mask);
}

CRect CStateButton::GetRect() const { return CRect(m_x, m_y, m_x + m_pSet->width, m_y + m_pSet->height); }

// ---- CLedSwitch ----

void CLedSwitch::Init(const LedSwitchSet* set, int x, int y) {
  *this = CLedSwitch();
  m_pSet = set;
  m_x = x;
  m_y = y;
}

// A hit also selects: it passes 1 << i to SetState, the one-bit-per-LED form that Draw reads. With
// a gap of 4 and LEDs 10 wide, the first boundary is 14 - 2 = 12 pixels from the left, halfway
// through the gap from 10 to 14.
int CLedSwitch::HitTest(int x) {
  const LedSwitchSet& s = *m_pSet;
  // Each boundary lies in the middle of the gap after its LED.
  for (int i = 0; i < s.count; ++i) {
    if (x < m_x + (i + 1) * (s.gap + s.ledWidth) - (s.gap + 1) / 2) {
      SetState(1 << i);
      return i;
    }
  }
  return 0;
}

void CLedSwitch::Draw(CDC* pDC) {
  const LedSwitchSet& s = *m_pSet;
  CBitmap* face = s.face ? *s.face : nullptr;
  if (!m_visible) {
    // Clearing m_prevVisible makes the erase happen once; later draws of a hidden switch then
    // leave the face alone.
    if (m_prevVisible) {
      m_prevVisible = 0;
      RestoreBackground(pDC, face, m_x, m_y, s.width, s.height);
    }
    return;
  }
  RestoreBackground(pDC, face, m_x, m_y, s.width, s.height - 1);
  for (int i = 0; i < s.count; ++i) {
    // Bit i lights LED i, so a state of 5 lights the first and the third.
    CBitmap* image = (m_state >> i) & 1 ? s.lit : s.unlit;
    CSize size = BitmapSize(image);
    MaskedDraw(pDC, m_x + i * (s.gap + s.ledWidth), m_y + (s.height - s.ledHeight) / 2, size.cx, size.cy, image, s.mask);
  }
}

CRect CLedSwitch::GetRect() const { return CRect(m_x, m_y, m_x + m_pSet->width, m_y + m_pSet->height); }

// ---- CIndicator ----

void CIndicator::Init(const UINT* ids, int x, int y) {
  *this = CIndicator();
  m_ids = ids;
  m_x = x;
  m_y = y;
}

void CIndicator::Draw(CDC* pDC, CBitmap* face) {
  if (!m_visible && !m_prevVisible) return;
  CBitmap mask;
  // The mask is loaded even when the indicator is only being erased, because its bitmap size is
  // the indicator's size.
  mask.LoadBitmap(m_ids[2]);
  CSize size = BitmapSize(&mask);
  if (!m_visible) {
    RestoreBackground(pDC, face, m_x, m_y, size.cx, size.cy);
    return;
  }
  CBitmap image;
  // The resource ids come in a fixed order: the image for state 1, the image for other states,
  // then the mask.
  image.LoadBitmap(m_state == 1 ? m_ids[0] : m_ids[1]);
  MaskedDraw(pDC, m_x, m_y, size.cx, size.cy, &image, &mask);
}

// Redraws on a change of state only; a change of visibility alone needs a call to Draw.
void CIndicator::Update(CDC* pDC, CBitmap* face) {
  if (m_state != m_prevState) Draw(pDC, face);
}

CRect CIndicator::GetRect() const {
  CBitmap mask;
  mask.LoadBitmap(m_ids[2]);
  CSize size = BitmapSize(&mask);
  return CRect(m_x, m_y, m_x + size.cx, m_y + size.cy);
}
