// CPatchBayDlg: drawing the matrix and its connections, and connecting a
// source to a destination with the mouse. The rubber band is drawn in the
// inverting mode, so drawing it twice removes it; the capture and the
// pointer's confinement end with the drag however it ends.
#include "patch_bay.h"

#include <algorithm>

#include "panel_app.h"
#include "skin_widgets.h"
#include "vir_ids.h"
#include "vir_log.h"

namespace {

// Shows which of eight sources feeds each of three destinations and lets the user change it with
// two presses of the mouse button. The first press, on a source box, starts a drag; the second
// ends it and, on a destination box, writes the source's code to that destination's control.
// Painting reads the controls again and stores them in the host's routing array, which a later
// connection uses to find the old line it must wipe. Boxes count from 1 while source codes count
// from 0.
constexpr COLORREF kMatrixGrey = 0xC0C0C0;

// All four edges count as inside, unlike CRect::PtInRect, so the right and bottom border pixels
// that OutlineBoxes draws also take the press.
bool inside(const CRect& r, CPoint p) { return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom; }

}  // namespace

BEGIN_MESSAGE_MAP(CPatchBayDlg, CDialog)
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_CAPTURECHANGED()
  ON_WM_CANCELMODE()
  ON_WM_KILLFOCUS()
  ON_WM_DESTROY()
  ON_BN_CLICKED(IDC_PATCH_PRESETS, OnPresets)
END_MESSAGE_MAP()

CPatchBayDlg::CPatchBayDlg(Host& host, bool spdif, CWnd* parent) : CDialog(IDD_PATCH_BAY, parent), m_host(host) {
  // Without the bitmap the dialog still works: painting skips the picture but draws boxes and
  // lines.
  m_haveMatrix = m_matrix.LoadBitmap(spdif ? IDB_PATCH_SPDIF : IDB_PATCH_ANALOG) != FALSE;
}

CPatchBayDlg::~CPatchBayDlg() = default;

// Source 3 gives the box from (131, 90) to (139, 98). A number outside 1-8 is held to the nearest
// box, so the table is not read out of bounds.
CRect CPatchBayDlg::SourceBox(int source) {
  static const int kTops[8] = {23, 42, 90, 109, 126, 178, 225, 245};
  int top = kTops[std::clamp(source, 1, 8) - 1];
  return CRect(131, top, 139, top + 8);
}

CRect CPatchBayDlg::DestinationBox(int dest) {
  static const int kRows[3][2] = {{45, 53}, {129, 153}, {201, 225}};
  int d = std::clamp(dest, 1, 3) - 1;
  return CRect(221, kRows[d][0], 229, kRows[d][1]);
}

CPoint CPatchBayDlg::Centre(const CRect& box) {
  // Source box 1 gives (135, 27). Lines are drawn and wiped between these same points, so both
  // must keep using this method.
  return CPoint(box.left + (box.right - box.left) / 2, box.top + (box.bottom - box.top) / 2);
}

CRect CPatchBayDlg::MatrixRect() { return CRect(131, 15, 229, 260); }

BOOL CPatchBayDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  PanelState& panel = Panel();
  if (panel.frame != nullptr) {
    CRect frame;
    panel.frame->GetWindowRect(&frame);
    // The caption height is added because it varies with the system's settings, while the space
    // below it should not.
    MoveWindow(frame.left + 120, frame.top + 70, 358, GetSystemMetrics(SM_CYCAPTION) + 340);
  }
  double fx = 1, fy = panel.languageClass == 1041 ? 1.03 : 0.96;
  if (panel.smallFonts) {
    fx = panel.languageClass == 1041 ? 1.147 : 1.32;
    fy = panel.languageClass == 1041 ? 1.29 : 1.19;
  }
  for (UINT id : {static_cast<UINT>(IDOK), IDC_PATCH_PRESETS}) {
    CWnd* button = GetDlgItem(id);
    if (button == nullptr) continue;
    CRect r;
    button->GetWindowRect(&r);
    // MoveWindow places a child in its parent's client coordinates, but GetWindowRect answers in
    // screen ones. With a factor of 1.32, a left edge at 100 moves to 132.
    ScreenToClient(&r);
    button->MoveWindow(static_cast<int>(r.left * fx), static_cast<int>(r.top * fy), static_cast<int>(r.Width() * fx),
                       static_cast<int>(r.Height() * fy));
    if (panel.panelFont != nullptr) button->SetFont(panel.panelFont);
  }
  vir::PanelLog("patch bay open");
  return TRUE;
}

void CPatchBayDlg::OutlineBoxes(CDC* dc) {
  // The hollow brush keeps Rectangle from filling the boxes and covering the picture inside them.
  CGdiObject* old = dc->SelectStockObject(NULL_BRUSH);
  CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
  CPen* oldPen = dc->SelectObject(&pen);
  for (int s = 1; s <= 8; ++s) {
    CRect b = SourceBox(s);
    // Rectangle leaves out its right and bottom edges, hence the added 1: source box 1 covers
    // columns 131 to 139.
    dc->Rectangle(b.left, b.top, b.right + 1, b.bottom + 1);
  }
  for (int d = 1; d <= 3; ++d) {
    CRect b = DestinationBox(d);
    dc->Rectangle(b.left, b.top, b.right + 1, b.bottom + 1);
  }
  // The pen must leave the device context before its destructor runs, since GDI does not delete an
  // object that is still selected.
  dc->SelectObject(oldPen);
  dc->SelectObject(old);
}

// A connection of destination d (1-3) from source code `source` (0-7);
// codes outside that draw nothing.
void CPatchBayDlg::DrawConnection(CDC* dc, int dest, int source, COLORREF colour) {
  if (source < 0 || source > 7) return;
  CPen pen(PS_SOLID, 1, colour);
  CPen* old = dc->SelectObject(&pen);
  CPoint from = Centre(SourceBox(source + 1)), to = Centre(DestinationBox(dest));
  dc->MoveTo(from.x, from.y);
  dc->LineTo(to.x, to.y);
  dc->SelectObject(old);
}

void CPatchBayDlg::OnPaint() {
  CPaintDC dc(this);
  if (m_haveMatrix) CopyBitmap(&dc, 0, 0, BitmapSize(&m_matrix).cx, BitmapSize(&m_matrix).cy, &m_matrix);
  OutlineBoxes(&dc);
  int* routing = m_host.Routing();
  for (int d = 1; d <= 3; ++d) {
    int value = 0;
    // A failed read draws no line and leaves the stored routing value as it was.
    if (!m_host.GetControl(0x800 + d, &value)) continue;
    routing[d - 1] = value;
    DrawConnection(&dc, d, value, RGB(0, 0, 0));
  }
  // The paint wiped the rubber band; it is drawn again so that the next
  // move's erase finds it.
  if (m_dragging) DrawRubberBand(&dc);
}

// The line inverts what lies under it, so erasing needs the same m_start and m_last as the drawing
// before it.
void CPatchBayDlg::DrawRubberBand(CDC* dc) {
  int mode = dc->SetROP2(R2_NOT);
  dc->MoveTo(m_start.x, m_start.y);
  dc->LineTo(m_last.x, m_last.y);
  dc->SetROP2(mode);
}

void CPatchBayDlg::OnLButtonDown(UINT, CPoint point) {
  if (!m_dragging) {
    for (int s = 1; s <= 8; ++s) {
      if (!inside(SourceBox(s), point)) continue;
      m_source = s;
      // Both ends start at the same point, so the first move erases a band of no length, which
      // leaves no mark.
      m_start = m_last = Centre(SourceBox(s));
      m_dragging = true;
      SetCapture();
      CRect clip = MatrixRect();
      // ClipCursor expects screen coordinates.
      ClientToScreen(&clip);
      ClipCursor(&clip);
      return;
    }
    return;
  }
  // The band goes before any connection is drawn, while the pixels under it are unchanged. A press
  // that hits no destination just cancels the drag.
  EndDrag(true);
  for (int d = 1; d <= 3; ++d) {
    if (!inside(DestinationBox(d), point)) continue;
    int* routing = m_host.Routing();
    m_host.SetControl(0x800 + d, m_source - 1);
    CClientDC dc(this);
    // The old line is painted over in grey while the array still holds its source. That can cut
    // through boxes and other lines, so the outlines and the three connections are drawn again
    // afterwards.
    DrawConnection(&dc, d, routing[d - 1], kMatrixGrey);
    routing[d - 1] = m_source - 1;
    OutlineBoxes(&dc);
    for (int e = 1; e <= 3; ++e) DrawConnection(&dc, e, routing[e - 1], RGB(0, 0, 0));
    vir::PanelLog("patch bay %d <- %d", d, m_source);
    return;
  }
}

void CPatchBayDlg::OnMouseMove(UINT, CPoint point) {
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  if (!m_dragging) return;
  CClientDC dc(this);
  // Erase, move the end, draw: changing m_last first would leave the old band on the screen.
  DrawRubberBand(&dc);
  m_last = point;
  DrawRubberBand(&dc);
}

// Ends a drag: the rubber band goes (when it is still on the screen), the
// capture and the confinement are given up.
void CPatchBayDlg::EndDrag(bool erase) {
  // ReleaseCapture sends WM_CAPTURECHANGED at once, which calls back into this method. The two
  // flags make that inner call, and a call without a drag, do nothing.
  if (!m_dragging || m_ending) return;
  m_ending = true;
  if (erase && m_hWnd != nullptr) {
    CClientDC dc(this);
    DrawRubberBand(&dc);
  }
  m_dragging = false;
  // The confinement holds for the whole desktop, so it must be lifted even when the window is
  // going away.
  ClipCursor(nullptr);
  if (GetCapture() == this) ReleaseCapture();
  m_ending = false;
}

void CPatchBayDlg::OnCaptureChanged(CWnd*) { EndDrag(true); }

void CPatchBayDlg::OnCancelMode() {
  EndDrag(true);
  CDialog::OnCancelMode();
}

void CPatchBayDlg::OnKillFocus(CWnd* pNewWnd) {
  EndDrag(true);
  CDialog::OnKillFocus(pNewWnd);
}

void CPatchBayDlg::OnOK() {
  EndDrag(true);
  CDialog::OnOK();
}

void CPatchBayDlg::OnCancel() {
  EndDrag(true);
  CDialog::OnCancel();
}

void CPatchBayDlg::OnDestroy() {
  // Nothing is erased here because the window is about to disappear.
  EndDrag(false);
  CDialog::OnDestroy();
}

void CPatchBayDlg::OnPresets() {
  // The drag ends first so that the pointer is free while the presets run.
  EndDrag(true);
  m_host.RunPatchBayPresets();
  RoutingChanged();
}

void CPatchBayDlg::RoutingChanged() {
  CRect matrix = MatrixRect();
  matrix.InflateRect(0, 0, 1, 1);  // the right and bottom edges belong to it
  // The background is not erased, as OnPaint lays the bitmap over the old lines and reads the
  // controls afresh.
  InvalidateRect(&matrix, FALSE);
}

void CPatchBayDlg::SourceChanged() { Invalidate(FALSE); }
