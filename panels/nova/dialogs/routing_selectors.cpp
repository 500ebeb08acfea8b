/*
 * Runs a dialog whose rows are drawn by hand, so painting, hit testing and list state are handled
 * here and not by child windows. Mouse messages look for the row under the pointer, change its
 * selector and its RowState, and redraw it; a choice also goes through WriteRow. Notifications for
 * the panel's card pass to the derived class, which may read the row again. A row's scroll
 * position is kept in RowState, since drawing a face resets the selector's own.
 */
#include "routing_selectors.h"

#include <algorithm>

#include "panel_app.h"
#include "quenthk.h"

namespace {

constexpr UINT IDI_PANEL_ICON = 128;

struct LanguageSizing {
  int right, bottom;      // added to the dialog's edges
  double scaleX, scaleY;  // the buttons' edges are multiplied by these
  bool placed;            // at the main window + (120, 70), 590 wide, caption + 270 high
};

// Gives the size changes for a font size and language; a language not listed gets zeros and
// factors of 1, so nothing moves. With normal fonts and language 1033, a window of 400 by 300
// becomes 380 by 190.
LanguageSizing SizingFor(int smallFonts, WORD language) {
  if (smallFonts) {
    if (language == 1033) return {132, -40, 1.35, 0.93, false};
    if (language == 1041) return {0, 0, 1.15, 1, true};
    if (language == 1028) return {0, 0, 1.35, 1, true};
  } else {
    if (language == 1033) return {-20, -110, 1.01, 0.75, false};
    if (language == 1041) return {-20, -90, 1.01, 0.8, false};
    if (language == 1028) return {0, 0, 1.01, 0.82, true};
  }
  return {0, 0, 1, 1, false};
}

}  // namespace

BEGIN_MESSAGE_MAP(CRoutingSelectorsDlg, CDialog)
  ON_MESSAGE(WM_ROUTING_CHANGED, OnControlChanged)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_MOUSEMOVE()
  ON_BN_CLICKED(IDC_ROUTING_PRESETS, OnPresets)
END_MESSAGE_MAP()

CRoutingSelectorsDlg::CRoutingSelectorsDlg(int rows, int card, Sizing sizing, CWnd* parent)
    : CDialog(IDD_ROUTING, parent), m_card(card), m_sizing(sizing), m_selectors(static_cast<size_t>(rows)),
      m_rows(static_cast<size_t>(rows)) {
  m_background.LoadBitmap(IDB_ROUTING_BACKGROUND);
}

CRoutingSelectorsDlg::~CRoutingSelectorsDlg() {
  // The connection is opened in OnInitDialog, so it is still 0 if the dialog was never shown.
  if (m_own != 0) kx_close(m_own);
}

void CRoutingSelectorsDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_ROUTING_PRESETS, m_presetsButton);
  DDX_Control(pDX, IDOK, m_ok);
}

BOOL CRoutingSelectorsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Rows are placed before the first read, because reading a row also draws it. The base call
  // above has already attached the two buttons, which Place and SetFont rely on.
  for (int i = 0; i < RowCount(); ++i) PlaceRow(i, Selector(i));
  // The dialog's own connection hears the changes of the panel's card.
  m_own = kx_open(m_hWnd, WM_ROUTING_CHANGED);
  if (m_own != 0) kx_set_control(m_own, m_card, 0x2C01, m_card);
  for (int i = 0; i < RowCount(); ++i) ReadRow(i);
  Place();
  if (CFont* font = Panel().panelFont) {
    m_presetsButton.SetFont(font);
    m_ok.SetFont(font);
  }
  return TRUE;
}

void CRoutingSelectorsDlg::Place() {
  if (m_sizing == Sizing::kFitBackground) return FitBackground();
  LanguageSizing s = SizingFor(Panel().smallFonts, Panel().languageClass);
  CRect window;
  GetWindowRect(&window);
  // A placed dialog ignores its original size and stands relative to the main window; otherwise
  // only the right and bottom edges move.
  if (s.placed) {
    CRect main;
    if (CWnd* frame = AfxGetMainWnd()) frame->GetWindowRect(&main);
    MoveWindow(main.left + 120, main.top + 70, 590, GetSystemMetrics(SM_CYCAPTION) + 270);
  } else if (s.right != 0 || s.bottom != 0) {
    MoveWindow(window.left, window.top, window.Width() + s.right, window.Height() + s.bottom);
  }
  for (CButton* b : {&m_presetsButton, &m_ok}) {
    if (b->GetSafeHwnd() == nullptr) continue;
    CRect r;
    b->GetWindowRect(&r);
    // The edges must be relative to the client before they are multiplied, or the result would
    // depend on where the window stands. With a vertical factor of 0.75, a button from 200 to 224
    // moves to 150 to 168.
    ScreenToClient(&r);
    r.left = static_cast<int>(r.left * s.scaleX);
    r.right = static_cast<int>(r.right * s.scaleX);
    r.top = static_cast<int>(r.top * s.scaleY);
    r.bottom = static_cast<int>(r.bottom * s.scaleY);
    b->MoveWindow(&r);
  }
}

// The client takes the background's size; the buttons stand at its foot,
// on the right.
void CRoutingSelectorsDlg::FitBackground() {
  CSize background = BitmapSize(&m_background);
  CRect window, client;
  GetWindowRect(&window);
  GetClientRect(&client);
  // Window size less client size is the frame and caption, which is added to the background. For a
  // 600 by 300 background, a 410 by 330 window with a 400 by 300 client becomes 610 by 330.
  SetWindowPos(nullptr, 0, 0, background.cx + window.Width() - client.Width(),
               background.cy + window.Height() - client.Height(), SWP_NOMOVE | SWP_NOZORDER);
  const int width = 80, height = 24, gap = 10;
  // With a 600 by 300 background both buttons have their top at 266; OK starts at 510 and Presets
  // at 420, which leaves the gap of 10 between them.
  int top = background.cy - height - gap;
  if (m_ok.GetSafeHwnd() != nullptr) m_ok.MoveWindow(background.cx - width - gap, top, width, height);
  if (m_presetsButton.GetSafeHwnd() != nullptr)
    m_presetsButton.MoveWindow(background.cx - 2 * (width + gap), top, width, height);
}

LRESULT CRoutingSelectorsDlg::OnControlChanged(WPARAM card, LPARAM id) {
  // The message carries the card's number, and changes of other cards are dropped.
  if (static_cast<int>(card) == m_card) ControlChanged(static_cast<int>(id));
  return 0;
}

void CRoutingSelectorsDlg::OnSelectorArrow(int row, int x) {
  CListSelector& s = Selector(row);
  // Part 0 steps back, part 1 is the middle and any other part steps forward. At an end of the
  // list the unchanged item is written again.
  int part = s.HitPart(x);
  if (part == 1) return;
  s.SetSelection(s.GetSelection() + (part == 0 ? -1 : 1));  // the widget keeps it within the list
  WriteRow(row, s.GetSelection());
  RedrawSelector(row);
}

void CRoutingSelectorsDlg::RedrawSelector(int row) {
  // Without a window there is nothing to draw on; the selection is kept in the selector and
  // appears with the next paint.
  if (GetSafeHwnd() == nullptr) return;
  CListSelector& s = Selector(row);
  RowState& state = m_rows[static_cast<size_t>(row)];
  CClientDC dc(this);
  s.DrawFace(&dc);  // puts the list's top row round the selection
  // This must come after DrawFace, which moves the list, and before DrawList, which shows it. A
  // top of -1 means no stored position, so the one chosen by DrawFace stays.
  if (state.top >= 0) s.SetTopIndex(state.top);
  if (state.open) s.DrawList(&dc, &m_background);
}

void CRoutingSelectorsDlg::CloseList(int row) {
  CListSelector& s = Selector(row);
  // Resetting the state also ends a drag and forgets the scroll position and highlight.
  m_rows[static_cast<size_t>(row)] = RowState();
  s.SetOpen(FALSE);
  CClientDC dc(this);
  s.DrawList(&dc, &m_background);
  s.DrawFace(&dc);
}

void CRoutingSelectorsDlg::OnPaint() {
  CPaintDC dc(this);
  if (CWinApp* app = AfxGetApp()) {
    if (HICON icon = app->LoadIcon(IDI_PANEL_ICON)) {
      SetIcon(icon, TRUE);
      SetIcon(icon, FALSE);
    }
  }
  CSize size = BitmapSize(&m_background);
  // The background covers the whole client first, since OnEraseBkgnd erases nothing.
  CopyBitmap(&dc, 0, 0, size.cx, size.cy, &m_background);
  for (int i = 0; i < RowCount(); ++i) {
    CListSelector& s = Selector(i);
    const RowState& state = m_rows[static_cast<size_t>(i)];
    s.DrawFace(&dc);
    if (state.top >= 0) s.SetTopIndex(state.top);
    if (state.open) s.DrawList(&dc, &m_background);
  }
}

void CRoutingSelectorsDlg::OnLButtonDown(UINT, CPoint point) {
  for (int i = 0; i < RowCount(); ++i) {
    CListSelector& s = Selector(i);
    RowState& row = m_rows[static_cast<size_t>(i)];
    CRect face = s.GetRect();
    // A press on the face of an open row only closes its list and writes nothing; on a closed row
    // it counts as an arrow press.
    if (face.PtInRect(point)) {
      if (row.open)
        CloseList(i);
      else
        OnSelectorArrow(i, point.x - face.left);
      return;
    }
    if (!row.open) continue;
    int top = s.GetTopIndex(), visible = s.GetVisibleCount();
    // Parts 1 and 5 move by one item, 2 and 4 by a page less one, so one item stays in view: with
    // 6 visible, top 10 goes to 5 or 15. Part 3 switches dragging on, and another press there
    // switches it off.
    switch (s.HitScrollBar(point.x, point.y)) {
      case 1: top -= 1; break;
      case 2: top -= visible - 1; break;
      case 3: row.dragging = !row.dragging; break;
      case 4: top += visible - 1; break;
      case 5: top += 1; break;
      default: {
        CRect list = s.GetListRect();
        // A press outside this list may still belong to a later row, so the search goes on.
        if (!list.PtInRect(point)) continue;
        s.SetSelection(s.ItemFromY(point.y - list.top));
        WriteRow(i, s.GetSelection());
        CloseList(i);
        return;
      }
    }
    s.SetTopIndex(top);
    // The position is read back so that the row stores what the selector accepted, not what was
    // asked for.
    row.top = s.GetTopIndex();
    RedrawSelector(i);
    return;
  }
}

void CRoutingSelectorsDlg::OnLButtonUp(UINT, CPoint) {
  for (RowState& row : m_rows) row.pressed = false;
}

void CRoutingSelectorsDlg::OnLButtonDblClk(UINT flags, CPoint point) {
  for (int i = 0; i < RowCount(); ++i) {
    CListSelector& s = Selector(i);
    RowState& row = m_rows[static_cast<size_t>(i)];
    // Windows sends an ordinary press before the double click, so an arrow under the pointer has
    // already stepped the row and written the new source.
    if (!s.GetRect().PtInRect(point)) continue;
    s.SetHighlight(s.GetSelection());
    s.SetOpen(TRUE);
    row.open = row.pressed = true;
    row.highlight = s.GetSelection();
    // Clearing the stored top lets the redraw show the list around the selection; the position it
    // ends at is then stored below.
    row.top = -1;
    RedrawSelector(i);
    row.top = s.GetTopIndex();
    return;
  }
  // A quick second click elsewhere (on a scroll bar, say) is a click.
  OnLButtonDown(flags, point);
}

void CRoutingSelectorsDlg::OnMouseMove(UINT, CPoint point) {
  for (int i = 0; i < RowCount(); ++i) {
    RowState& row = m_rows[static_cast<size_t>(i)];
    if (!row.open) continue;
    CListSelector& s = Selector(i);
    if (row.dragging) {
      s.SetTopIndex(s.ScrollPosFromY(point.y));
      // Redrawing only when the top item changes avoids needless painting on small pointer moves.
      // While dragging, the highlight is left alone.
      if (s.GetTopIndex() != row.top) {
        row.top = s.GetTopIndex();
        RedrawSelector(i);
      }
      return;
    }
    CRect list = s.GetListRect();
    // Off the items, or over the scroll bar, the last highlight stays.
    if (!list.PtInRect(point) || s.HitScrollBar(point.x, point.y) != 0) continue;
    int item = s.ItemFromY(point.y - list.top);
    if (item != row.highlight) {
      row.highlight = item;
      s.SetHighlight(item);
      RedrawSelector(i);
    }
    return;
  }
}

void CRoutingSelectorsDlg::OnPresets() {
  OpenPresets();
  Invalidate(FALSE);
}
