// CRoutingDlg of the QuenSola panel: 16 rows on the card's routing words,
// two output rows sharing a word (even rows bits 8-15, odd rows bits 0-7),
// every write a read-modify-write from a fresh read.
#include "routing_dialog.h"

#include <algorithm>
#include <cstring>

#include "quensola_tables.h"
#include "quensola_view.h"
#include "quenthk.h"

namespace {

constexpr int kStride = 19;  // 17 characters of a name, as the list draws stride - 2
constexpr int kBackgroundWidth = 584, kBackgroundHeight = 360;
constexpr UINT IDB_ROUTING = 133;

// Where a row's selector stands on the background.
CPoint PlaceOfRow(int row) {
  if (row < 10) return CPoint(10 + 96 * (row / 2), row % 2 == 0 ? 62 : 112);
  return CPoint(10 + 96 * (row - 10), 222);
}

}  // namespace

using namespace quensola;

BEGIN_MESSAGE_MAP(CRoutingDlg, CDialog)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_DESTROY()
  ON_BN_CLICKED(IDC_ROUTING_PRESETS, OnPresets)
  ON_MESSAGE(WM_ROUTING_CHANGED, OnControlChanged)
END_MESSAGE_MAP()

CRoutingDlg::CRoutingDlg(CNovaView* view) : CDialog(IDD_ROUTING, view), m_view(view) {}

CRoutingDlg::~CRoutingDlg() = default;

void CRoutingDlg::BuildNames() {
  for (int list = 0; list < 3; ++list) {
    const std::vector<std::string>& names = m_view->SourceNames(list);
    m_names[list].assign(static_cast<size_t>(ListSize(list)) * kStride, 0);
    for (int i = 0; i < ListSize(list) && i < static_cast<int>(names.size()); ++i)
      std::strncpy(&m_names[list][static_cast<size_t>(i) * kStride], names[i].c_str(), kStride - 2);
    short count = static_cast<short>(ListSize(list));
    short visible = static_cast<short>(std::min<int>(count, 8));
    m_styles[list] = {90, 14, 62, 78, static_cast<short>(visible * 12), count, visible, {0, 0},
                      m_names[list].data(), kStride, 12, 12};
  }
}

BOOL CRoutingDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_background.LoadBitmap(IDB_ROUTING);
  // The client takes the background's size; the buttons stand at its foot.
  CRect window, client;
  GetWindowRect(&window);
  GetClientRect(&client);
  SetWindowPos(nullptr, 0, 0, kBackgroundWidth + window.Width() - client.Width(),
               kBackgroundHeight + window.Height() - client.Height(), SWP_NOMOVE | SWP_NOZORDER);
  if (CWnd* presets = GetDlgItem(IDC_ROUTING_PRESETS)) presets->MoveWindow(404, 326, 80, 24);
  if (CWnd* ok = GetDlgItem(IDOK)) ok->MoveWindow(494, 326, 80, 24);
  BuildNames();
  for (int row = 0; row < kRoutingRows; ++row) {
    CPoint p = PlaceOfRow(row);
    m_selectors[row].Init(&m_styles[ListOfRow(row)], p.x, p.y, p.x, p.y + 14);
  }
  // The dialog's own connection hears of the panel's card.
  m_client = kx_open(m_hWnd, WM_ROUTING_CHANGED);
  if (m_client != 0) kx_set_control(m_client, m_view->Card(), 0x2C01, m_view->Card());
  for (int row = 0; row < kRoutingRows; ++row) RefreshRoutingRow(row);
  return TRUE;
}

void CRoutingDlg::OnDestroy() {
  if (m_client != 0) kx_close(m_client);
  m_client = 0;
  CDialog::OnDestroy();
}

void CRoutingDlg::SetRouting(int row, int position) {
  if (row < 0 || row >= kRoutingRows) return;
  int* cache = m_view->RoutingCache();
  int word = cache[row];
  if (kx_get_control(m_view->Client(), m_view->Card(), RoutingWordOf(row), &word) != 0) cache[row] = word;
  int value = ValueAt(ListOfRow(row), position);
  kx_set_control(m_view->Client(), m_view->Card(), RoutingWordOf(row), WithRowValue(row, cache[row], value));
}

void CRoutingDlg::RefreshRoutingRow(int row) {
  if (row < 0 || row >= kRoutingRows) return;
  int* cache = m_view->RoutingCache();
  int word = 0;
  if (kx_get_control(m_view->Client(), m_view->Card(), RoutingWordOf(row), &word) == 0) {
    if (row < 10) cache[row] = 0;
  } else {
    cache[row] = word;
    m_selectors[row].SetSelection(PositionOfValue(ListOfRow(row), RowValue(row, word)));
  }
  DrawRow(row);
}

void CRoutingDlg::RefreshAll() {
  BuildNames();
  for (int row = 0; row < kRoutingRows; ++row) RefreshRoutingRow(row);
  Invalidate(FALSE);
}

void CRoutingDlg::DrawRow(int row) {
  if (m_hWnd == nullptr) return;
  CClientDC dc(this);
  m_selectors[row].DrawFace(&dc);
}

void CRoutingDlg::OnPaint() {
  CPaintDC dc(this);
  CopyBitmap(&dc, 0, 0, kBackgroundWidth, kBackgroundHeight, &m_background);
  for (CListSelector& s : m_selectors) s.DrawFace(&dc);
  if (m_open >= 0) m_selectors[m_open].DrawList(&dc, &m_background);
}

LRESULT CRoutingDlg::OnControlChanged(WPARAM card, LPARAM lparam) {
  if (static_cast<int>(card) != m_view->Card()) return 0;
  int rows[2];
  RowsOfRoutingWord(static_cast<int>(lparam), rows);
  for (int r : rows)
    if (r >= 0) RefreshRoutingRow(r);
  return 0;
}

void CRoutingDlg::OnLButtonDown(UINT, CPoint p) {
  if (m_open >= 0) {
    CListSelector& s = m_selectors[m_open];
    CRect list = s.GetListRect();
    int row = m_open;
    if (list.PtInRect(p)) {
      int bar = s.HitScrollBar(p.x, p.y);
      if (bar == 1 || bar == 2) {
        s.SetTopIndex(s.GetTopIndex() - (bar == 1 ? 1 : s.GetVisibleCount()));
      } else if (bar >= 4) {
        s.SetTopIndex(s.GetTopIndex() + (bar == 5 ? 1 : s.GetVisibleCount()));
      } else if (bar == 0) {
        int position = s.ItemFromY(p.y - list.top);
        s.SetOpen(FALSE);
        m_open = -1;
        SetRouting(row, position);
        RefreshRoutingRow(row);
        Invalidate(FALSE);
        return;
      }
      CClientDC dc(this);
      s.DrawList(&dc, &m_background);
      return;
    }
    s.SetOpen(FALSE);
    m_open = -1;
    Invalidate(FALSE);
  }
  for (int row = 0; row < kRoutingRows; ++row) {
    CListSelector& s = m_selectors[row];
    CRect face = s.GetRect();
    if (!face.PtInRect(p)) continue;
    int part = s.HitPart(p.x - face.left);
    int position = s.GetSelection();
    if (part == 1) {
      m_open = row;
      s.SetOpen(TRUE);
      s.SetTopIndex(position - s.GetVisibleCount() / 2);
      CClientDC dc(this);
      s.DrawList(&dc, &m_background);
      return;
    }
    int next = std::clamp(position + (part == 2 ? 1 : -1), 0, ListSize(ListOfRow(row)) - 1);
    if (next != position) {
      SetRouting(row, next);
      RefreshRoutingRow(row);
    }
    return;
  }
}

void CRoutingDlg::OnPresets() { m_view->OpenRoutingPresets(); }
