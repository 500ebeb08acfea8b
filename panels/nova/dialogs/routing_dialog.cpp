#include "routing_dialog.h"

#include <algorithm>
#include <cstdio>

#include "panel_app.h"
#include "quenthk.h"

namespace {

constexpr UINT IDI_PANEL_ICON = 128;

struct Sizing {
  int right, bottom;   // added to the dialog's edges
  double scaleX, scaleY;  // the buttons' edges are multiplied by these
  bool placed;         // at the main window + (120, 70), 590 wide, caption + 270 high
};

Sizing SizingFor(int smallFonts, WORD language) {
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

BEGIN_MESSAGE_MAP(CRoutingDlg, CDialog)
  ON_MESSAGE(WM_ROUTING_CHANGED, OnControlChanged)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_MOUSEMOVE()
  ON_BN_CLICKED(IDC_ROUTING_PRESETS, OnPresets)
END_MESSAGE_MAP()

CRoutingDlg::CRoutingDlg(const face::RoutingTables& tables, int client, int card, int* cache,
                         std::function<void()> presets, CWnd* parent)
    : CDialog(IDD_ROUTING, parent), T(tables), m_client(client), m_card(card), m_cache(cache),
      m_presets(std::move(presets)) {
  m_background.LoadBitmap(IDB_ROUTING_BACKGROUND);
  m_names = face::RoutingNames(T);
  m_style = {75, 15, 55, 75, 76, static_cast<short>(T.sourceCount), 6, {0, 0}, m_names.c_str(), T.nameSlot, 10, 14};
  m_selectors.resize(T.rowCount);
  m_rows.resize(T.rowCount);
}

CRoutingDlg::~CRoutingDlg() {
  if (m_own != 0) kx_close(m_own);
}

void CRoutingDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_ROUTING_PRESETS, m_presetsButton);
  DDX_Control(pDX, IDOK, m_ok);
}

BOOL CRoutingDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  for (int i = 0; i < T.rowCount; ++i) {
    const face::RoutingRow& r = T.rows[i];
    m_selectors[i].Init(&m_style, r.faceX, r.faceY, r.listX, r.listY);
  }
  // The dialog's own connection hears the changes of the panel's card.
  m_own = kx_open(m_hWnd, WM_ROUTING_CHANGED);
  if (m_own != 0) kx_set_control(m_own, m_card, 0x2C01, m_card);
  for (int i = 0; i < T.rowCount; ++i) ReadRouting(i);
  Place();
  if (CFont* font = Panel().panelFont) {
    m_presetsButton.SetFont(font);
    m_ok.SetFont(font);
  }
  return TRUE;
}

void CRoutingDlg::Place() {
  Sizing s = SizingFor(Panel().smallFonts, Panel().languageClass);
  CRect window;
  GetWindowRect(&window);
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
    ScreenToClient(&r);
    r.left = static_cast<int>(r.left * s.scaleX);
    r.right = static_cast<int>(r.right * s.scaleX);
    r.top = static_cast<int>(r.top * s.scaleY);
    r.bottom = static_cast<int>(r.bottom * s.scaleY);
    b->MoveWindow(&r);
  }
}

LRESULT CRoutingDlg::OnControlChanged(WPARAM card, LPARAM lparam) {
  int id = static_cast<int>(lparam);
  if (static_cast<int>(card) == m_card && id >= T.firstId && id < T.firstId + T.rowCount) ReadRouting(id - T.firstId);
  return 0;
}

void CRoutingDlg::ReadRouting(int output) {
  if (output < 0 || output >= T.rowCount) return;
  int value = 0;
  if (kx_get_control(m_client, m_card, T.firstId + output, &value) != 0) {
    m_cache[output] = value;
    m_selectors[output].SetSelection(face::RoutingItemOfCode(T, value));
  } else {
    m_cache[output] = 0;
    m_selectors[output].SetSelection(T.silenceItem);
  }
  char line[64];
  std::snprintf(line, sizeof line, "panel: routing output %d code %d item %d", output + 1, m_cache[output],
                m_selectors[output].GetSelection());
  OutputDebugStringA(line);
  RedrawSelector(output);
}

void CRoutingDlg::SetRouting(int output, int item) {
  int code = face::RoutingCodeOfItem(T, output, item);
  if (code < 0) return;
  kx_set_control(m_client, m_card, T.firstId + output, code);
}

void CRoutingDlg::OnSelectorArrow(int output, int x) {
  CListSelector& s = m_selectors[output];
  int part = s.HitPart(x);
  if (part == 1) return;
  s.SetSelection(std::clamp(s.GetSelection() + (part == 0 ? -1 : 1), 0, T.sourceCount - 1));
  SetRouting(output, s.GetSelection());
  RedrawSelector(output);
}

void CRoutingDlg::RedrawSelector(int output) {
  if (GetSafeHwnd() == nullptr) return;
  CListSelector& s = m_selectors[output];
  RowState& row = m_rows[output];
  CClientDC dc(this);
  s.DrawFace(&dc);  // puts the list's top row round the selection
  if (row.top >= 0) s.SetTopIndex(row.top);
  if (row.open) s.DrawList(&dc, &m_background);
}

void CRoutingDlg::CloseList(int output) {
  CListSelector& s = m_selectors[output];
  RowState& row = m_rows[output];
  row = RowState();
  s.SetOpen(FALSE);
  CClientDC dc(this);
  s.DrawList(&dc, &m_background);
  s.DrawFace(&dc);
}

void CRoutingDlg::OnPaint() {
  CPaintDC dc(this);
  if (CWinApp* app = AfxGetApp()) {
    if (HICON icon = app->LoadIcon(IDI_PANEL_ICON)) {
      SetIcon(icon, TRUE);
      SetIcon(icon, FALSE);
    }
  }
  CSize size = BitmapSize(&m_background);
  CopyBitmap(&dc, 0, 0, size.cx, size.cy, &m_background);
  for (int i = 0; i < T.rowCount; ++i) {
    CListSelector& s = m_selectors[i];
    s.DrawFace(&dc);
    if (m_rows[i].top >= 0) s.SetTopIndex(m_rows[i].top);
    if (m_rows[i].open) s.DrawList(&dc, &m_background);
  }
}

void CRoutingDlg::OnLButtonDown(UINT flags, CPoint point) {
  for (int i = 0; i < T.rowCount; ++i) {
    CListSelector& s = m_selectors[i];
    CRect face = s.GetRect();
    if (face.PtInRect(point)) {
      if (m_rows[i].open)
        CloseList(i);
      else
        OnSelectorArrow(i, point.x - face.left);
      return;
    }
    if (!m_rows[i].open) continue;
    RowState& row = m_rows[i];
    int top = s.GetTopIndex(), visible = s.GetVisibleCount();
    switch (s.HitScrollBar(point.x, point.y)) {
      case 1: top -= 1; break;
      case 2: top -= visible - 1; break;
      case 3: row.dragging = !row.dragging; break;
      case 4: top += visible - 1; break;
      case 5: top += 1; break;
      default: {
        CRect list = s.GetListRect();
        if (!list.PtInRect(point)) continue;
        s.SetSelection(s.ItemFromY(point.y - list.top));
        SetRouting(i, s.GetSelection());
        CloseList(i);
        return;
      }
    }
    s.SetTopIndex(top);
    row.top = s.GetTopIndex();
    RedrawSelector(i);
    return;
  }
}

void CRoutingDlg::OnLButtonUp(UINT flags, CPoint point) {
  for (RowState& row : m_rows) row.pressed = false;
}

void CRoutingDlg::OnLButtonDblClk(UINT flags, CPoint point) {
  for (int i = 0; i < T.rowCount; ++i) {
    CListSelector& s = m_selectors[i];
    if (!s.GetRect().PtInRect(point)) continue;
    s.SetHighlight(s.GetSelection());
    s.SetOpen(TRUE);
    m_rows[i].open = m_rows[i].pressed = true;
    m_rows[i].highlight = s.GetSelection();
    m_rows[i].top = -1;
    RedrawSelector(i);
    m_rows[i].top = s.GetTopIndex();
    return;
  }
  // A quick second click elsewhere (on a scroll bar, say) is a click.
  OnLButtonDown(flags, point);
}

void CRoutingDlg::OnMouseMove(UINT flags, CPoint point) {
  for (int i = 0; i < T.rowCount; ++i) {
    RowState& row = m_rows[i];
    if (!row.open) continue;
    CListSelector& s = m_selectors[i];
    if (row.dragging) {
      s.SetTopIndex(s.ScrollPosFromY(point.y));
      if (s.GetTopIndex() != row.top) {
        row.top = s.GetTopIndex();
        RedrawSelector(i);
      }
      return;
    }
    CRect list = s.GetListRect();
    list.right = list.left + m_style.listWidth;
    if (!list.PtInRect(point)) continue;
    int item = s.ItemFromY(point.y - list.top);
    if (item != row.highlight) {
      row.highlight = item;
      s.SetHighlight(item);
      RedrawSelector(i);
    }
    return;
  }
}

void CRoutingDlg::OnPresets() {
  if (m_presets) m_presets();
  Invalidate(FALSE);
}
