// The skin widgets: the plain drawing objects a mixer face is made of. They
// are not windows. Each keeps its place and its value or state, draws itself
// from bitmaps onto the device context its owner passes in, tells its hit
// rectangle and, for the continuous ones, turns a mouse point into a value.
// Style records and bitmaps belong to the owner (per-panel data) and must
// outlive the widgets that point to them.
//
// Conventions of every widget:
// - the face bitmap is the whole background of the current skin; restoring
//   the background of a rectangle copies it from the face at the same place;
// - a masked draw puts the mask with SRCAND, then the image with SRCINVERT,
//   both from (0, 0): masks are black where the image shows and white
//   elsewhere, images black where they are transparent;
// - a set-state or set-value call keeps the old one as the previous state,
//   which lets the owner draw only on change.
#pragma once

#include "afxwin.h"

// ---- drawing helpers the widgets share (also for owners drawing a face) ----

// Copies (x, y, w, h) of `face` onto the same place of `pDC`.
void RestoreBackground(CDC* pDC, CBitmap* face, int x, int y, int w, int h);
// Mask with SRCAND, then image with SRCINVERT, from (0, 0) of both, at (x, y).
void MaskedDraw(CDC* pDC, int x, int y, int w, int h, CBitmap* image, CBitmap* mask);
// Copies (sx, sy, w, h) of `bitmap` to (x, y).
void CopyBitmap(CDC* pDC, int x, int y, int w, int h, CBitmap* bitmap, int sx = 0, int sy = 0);
// The size of a bitmap (0 x 0 for none).
CSize BitmapSize(CBitmap* bitmap);
// The character set of the list widgets' font: the system default language
// identifier modulo 16 gives 134 for 1 and 2, 136 for 4, else 255.
BYTE ListCharsetOf(LANGID language);

// The state a widget of states draws, and the one before its last change.
class WidgetState {
 public:
  void SetState(int state) {
    m_prevState = m_state;
    m_state = state;
  }
  int GetState() const { return m_state; }
  int GetPrevState() const { return m_prevState; }

 protected:
  WidgetState(int state, int prevState) : m_state(state), m_prevState(prevState) {}
  int m_state, m_prevState;
};

// ---- 1. CReadout: a number or a text in a box ----

struct ReadoutStyle {
  COLORREF background;  // fill colour (mode 1)
  COLORREF text;
  BYTE reserved[4];
  int mode;    // 1: fill the box and draw transparent; other: restore the face (0 keeps the DC's mode, 2 opaque)
  int ignored; // a flag the drawing does not use
  int width, height;
};

class CReadout {
 public:
  static constexpr int kTextBytes = 20;  // the text is cut to 19 characters

  void Init(const ReadoutStyle* style, int x, int y);
  void Draw(CDC* pDC, CBitmap* face);
  void SetValue(float value) {
    m_prevValue = m_value;
    m_value = value;
  }
  void SetFormat(const char* format);
  void ShowNumber() { m_mode = 0; }
  // Mode 1 shows the text, mode 2 the number followed by the text.
  void SetText(int mode, const char* text);
  CRect GetRect() const;
  // The text the box shows now.
  CString Text() const;

  float GetValue() const { return m_value; }
  float GetPrevValue() const { return m_prevValue; }
  int GetMode() const { return m_mode; }
  void SetVisible(BOOL visible) { m_visible = visible ? 1 : 0; }
  void SetErasePending(BOOL pending) { m_erasePending = pending ? 1 : 0; }
  int IsVisible() const { return m_visible; }

 private:
  const ReadoutStyle* m_pStyle = nullptr;
  char m_format[kTextBytes] = "%5.1f";
  int m_x = 0, m_y = 0;
  int m_mode = 0;
  char m_text[kTextBytes] = "OFF";
  float m_value = 1.0f, m_prevValue = 1.0f;
  int m_visible = 1, m_erasePending = 0;
};

// ---- 2. CStateButton: a masked bitmap with an off, an on and a pressed look ----

struct ButtonBitmaps {
  CBitmap* on;
  CBitmap* off;
  CBitmap* pressed;
  CBitmap* mask;
  int width, height;
};

class CStateButton : public WidgetState {
 public:
  enum { kOff = 0, kOn = 1, kPressed = 2 };
  CStateButton() : WidgetState(kOff, kOff) {}
  void Init(const ButtonBitmaps* set, int x, int y);
  void Draw(CDC* pDC);
  CRect GetRect() const;

 private:
  const ButtonBitmaps* m_pSet = nullptr;
  int m_x = 0, m_y = 0;
};

// ---- 3. CLedSwitch: a row of LEDs of which exactly one is lit ----

struct LedSwitchSet {
  CBitmap* lit;
  CBitmap* unlit;
  CBitmap* mask;
  CBitmap** face;  // where the owner keeps the current face bitmap
  int count;       // N
  int width, height;  // the whole row
  int gap;
  int ledWidth, ledHeight;  // placement only: the LEDs are drawn in their bitmaps' size
};

class CLedSwitch : public WidgetState {
 public:
  CLedSwitch() : WidgetState(1, 1) {}
  void Init(const LedSwitchSet* set, int x, int y);
  void Draw(CDC* pDC);
  // The LED at absolute x: it becomes the lit one and its index comes back;
  // beyond the last boundary nothing changes and 0 comes back.
  int HitTest(int x);
  void SetVisible(BOOL visible) {
    m_prevVisible = m_visible;
    m_visible = visible ? 1 : 0;
  }
  CRect GetRect() const;

 private:
  const LedSwitchSet* m_pSet = nullptr;
  int m_x = 0, m_y = 0;
  int m_visible = 1, m_prevVisible = 0;
};

// ---- 4. CIndicator: a lamp whose bitmaps are loaded at each draw ----

class CIndicator : public WidgetState {
 public:
  CIndicator() : WidgetState(0, 1) {}
  // ids[0] the image for state 1, ids[1] for any other state, ids[2] the mask.
  void Init(const UINT* ids, int x, int y);
  void Draw(CDC* pDC, CBitmap* face);
  // Draws only when the state differs from the previous state.
  void Update(CDC* pDC, CBitmap* face);
  void SetVisible(BOOL visible) {
    m_prevVisible = m_visible;
    m_visible = visible ? 1 : 0;
  }
  CRect GetRect() const;  // the mask's size

 private:
  const UINT* m_ids = nullptr;
  int m_x = 0, m_y = 0;
  int m_visible = 1, m_prevVisible = 0;
};

// ---- 5. CListSelector: arrows and a name, with a scrolling drop list ----

struct ListSelectorStyle {
  short faceWidth, faceHeight, middleWidth;
  short listWidth, listHeight;
  short count, visibleRows;
  BYTE reserved[2];
  const char* names;  // count slots of `stride` bytes, each a 0-terminated name
  int stride;         // the name is drawn with at most stride - 2 characters
  short scrollWidth, arrowHeight;
};

class CListSelector {
 public:
  virtual ~CListSelector() = default;
  void Init(const ListSelectorStyle* style, int faceX, int faceY, int listX, int listY);
  void Draw(CDC* pDC, CBitmap* face) {
    DrawFace(pDC);
    DrawList(pDC, face);
  }
  void DrawFace(CDC* pDC);
  void DrawList(CDC* pDC, CBitmap* face);
  // x relative to the face's left: 0 the left arrow, 1 the name, 2 the right arrow.
  int HitPart(int x) const;
  // y relative to the list's top: the item there (never past the last item).
  int ItemFromY(int y) const;
  // y absolute: the top row that puts the thumb there, else the current top row.
  int ScrollPosFromY(int y) const;
  // 0 outside the bar, 1 up arrow, 2 page up, 3 thumb, 4 page down, 5 down arrow.
  int HitScrollBar(int x, int y) const;
  void SetSelection(int index);
  void SetHighlight(int index);
  void SetTopIndex(int index);
  void SetOpen(BOOL open) {
    m_prevOpen = m_open;
    m_open = open ? 1 : 0;
  }
  CRect GetRect() const;      // the face
  CRect GetListRect() const;  // the list with its scroll bar
  int GetVisibleCount() const { return m_pStyle->visibleRows; }
  int GetSelection() const { return m_selection; }
  int GetHighlight() const { return m_highlight; }
  int GetTopIndex() const { return m_top; }
  int IsOpen() const { return m_open; }
  int GetPrevOpen() const { return m_prevOpen; }
  int GetThumbHeight() const { return m_thumbHeight; }
  int GetThumbOffset() const { return m_thumbOffset; }
  CString Name(int index) const;

 private:
  const ListSelectorStyle* m_pStyle = nullptr;
  int m_faceX = 0, m_faceY = 0, m_listX = 0, m_listY = 0;
  int m_scrollX = 0, m_scrollY = 0;
  short m_open = 0, m_prevOpen = 0, m_selection = 0, m_highlight = 0, m_top = 0;
  int m_thumbHeight = 0, m_thumbOffset = 0;
};

// ---- 6. CStepSelector: arrows and a name, with a list that does not scroll ----

struct StepSelectorStyle {
  int faceWidth, faceHeight;
  int listWidth, listHeight;
  short count;
  const char* names;
  int stride;
  short middleWidth;
};

class CStepSelector {
 public:
  virtual ~CStepSelector() = default;
  void Init(const StepSelectorStyle* style, int faceX, int faceY, int listX, int listY);
  void DrawFace(CDC* pDC);
  void DrawList(CDC* pDC, CBitmap* face);
  int HitPart(int x) const;
  int ItemFromY(int y) const;  // never past the last item
  void SetSelection(int index);  // the highlight goes with it
  // The item the open list shows lit, where the pointer is; the selection stays.
  void SetHighlight(int index);
  int GetHighlight() const { return m_highlight; }
  void SetOpen(BOOL open) {
    m_prevOpen = m_open;
    m_open = open ? 1 : 0;
  }
  CRect GetRect() const;
  CRect GetListRect() const;
  int GetSelection() const { return m_selection; }
  int IsOpen() const { return m_open; }
  CString Name(int index) const;

 private:
  const StepSelectorStyle* m_pStyle = nullptr;
  int m_faceX = 0, m_faceY = 0, m_listX = 0, m_listY = 0;
  int m_open = 0, m_prevOpen = 0;
  short m_selection = 0, m_highlight = 0;
};

// ---- 7. CKnob: a rotary knob drawn as a ball on a circle ----

struct KnobStyle {  // 48 bytes
  int width, height;
  int centerX, centerY;  // relative to the knob's top left
  float unused;
  float radius;      // R: the circle the ball runs on
  float ballRadius;  // r
  float minimum, maximum;
  float minAngle, maxAngle;  // radians, 0 up, positive clockwise
  COLORREF colour;           // not used by the knob
};
static_assert(sizeof(KnobStyle) == 48);

class CKnob {
 public:
  // Copies the style into the knob's own block.
  void Init(const KnobStyle* style, int x, int y);
  // Points the knob at another style, without copying it.
  void SetStyle(const KnobStyle* style);
  void SetValue(float value);
  // The value a point (absolute) stands for, not clamped; within 3 pixels
  // of the centre the current value.
  float ValueFromPoint(int x, int y) const;
  void Draw(CDC* pDC, CBitmap* face, CBitmap* ballImage, CBitmap* ballMask);
  float GetValue() const { return m_value; }
  float GetMin() const { return m_pStyle->minimum; }
  float GetMax() const { return m_pStyle->maximum; }
  CPoint GetBall() const { return CPoint(m_ballX, m_ballY); }
  CRect GetRect() const;
  int m_focus = 0;

 private:
  const KnobStyle* m_pStyle = nullptr;
  KnobStyle m_own{};
  int m_x = 0, m_y = 0;
  int m_ballX = 0, m_ballY = 0;
  float m_value = 0;
  float m_k = 0;  // angle per unit
};

// ---- 8. CLevelMeter: a vertical LED bar with a peak segment ----

struct LevelMeterStyle {
  int count;  // N segments
  int segmentWidth, segmentHeight, gap;
  CBitmap* strip;  // lit column at x 1, unlit column at x segmentWidth + 3, segments from the top
  CBitmap* peak;   // segmentWidth x segmentHeight
  float lowest, highest, span;
};

class CLevelMeter {
 public:
  void Init(const LevelMeterStyle* style, int x, int y);
  // dB; 0 or more (and what is not a number) is ignored.
  void SetLevel(float level);
  void SetPeakHold(int on);
  void ResetPeak();
  float GetPeak() const { return m_highest; }
  void Draw(CDC* pDC);
  // Copies only the segments that changed since the last level.
  void DrawChange(CDC* pDC);
  // Lit segments of a position.
  int SegmentsOf(float position) const;
  float GetPosition() const { return m_position; }
  float GetPrevPosition() const { return m_prevPosition; }
  float GetHeld() const { return m_held; }
  int GetPeakHold() const { return m_peakHold; }
  CRect GetRect() const;

 private:
  const LevelMeterStyle* m_pStyle = nullptr;
  int m_x = 0, m_y = 0;
  int m_peakHold = 0;
  float m_position = 0, m_prevPosition = 0, m_last = 0, m_held = 0, m_highest = 0;
  float m_K = 0, m_step = 0;
};

// ---- 9. CNeedleMeter: a VU needle over a scale ----

struct NeedleMeterStyle {
  CBitmap* scale;
  CBitmap* needle;
  CBitmap* needleMask;
  int width, height;
  int pivotX, pivotY;
  float length, innerRadius;  // L, Ri
  float minimum, maximum;
  float minAngle, maxAngle;
};

class CNeedleMeter {
 public:
  void Init(const NeedleMeterStyle* style, int x, int y);
  void SetLevel(float level);
  void DrawNeedle(CDC* pDC);
  void Draw(CDC* pDC);
  CRect GetBox() const { return CRect(m_boxX, m_boxY, m_boxX + m_boxWidth, m_boxY + m_boxHeight); }
  float GetLevel() const { return m_level; }
  float GetAngle() const { return m_angle; }
  CRect GetRect() const;

 private:
  const NeedleMeterStyle* m_pStyle = nullptr;
  int m_x = 0, m_y = 0;
  int m_boxX = 0, m_boxY = 0, m_boxWidth = 0, m_boxHeight = 0;
  float m_level = 0, m_angle = 0, m_k = 0;
};

// ---- 10. CFader: a cap along a straight track ----

struct FaderStyle {
  CBitmap* track;  // its own background, drawn whole
  CBitmap* cap;
  CBitmap* capMask;
  int startX, startY, endX, endY;  // relative; the start is the minimum
  int width, height;
  int capWidth, capHeight;
  float minimum, maximum;
};

class CFader {
 public:
  void Init(const FaderStyle* style, int x, int y);
  void SetValue(float value);
  // Sets and returns the whole value the point (absolute) stands for.
  float ValueFromPoint(int x, int y);
  void Draw(CDC* pDC);
  float GetValue() const { return m_value; }
  float GetMin() const { return m_pStyle->minimum; }
  float GetMax() const { return m_pStyle->maximum; }
  float GetCapX() const { return m_capX; }
  float GetCapY() const { return m_capY; }
  CRect GetRect() const;

 private:
  const FaderStyle* m_pStyle = nullptr;
  int m_x = 0, m_y = 0;
  float m_value = 0, m_capX = 0, m_capY = 0;
};
