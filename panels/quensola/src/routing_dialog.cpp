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

// Where a row's selector stands on the background.
CPoint PlaceOfRow(int row) {
  // Outputs stand in pairs, odd rows below even ones: row 2 is at (106, 62), row 3 at (106, 112).
  if (row < 10) return CPoint(10 + 96 * (row / 2), row % 2 == 0 ? 62 : 112);
  return CPoint(10 + 96 * (row - 10), 222);
}

}  // namespace

using namespace quensola;

CRoutingDlg::CRoutingDlg(CNovaView* view) : CRoutingSelectorsDlg(kRoutingRows, view->Card(), Sizing::kFitBackground, view), m_view(view) {
  // The names and styles must be filled before PlaceRow hands a style's address to a selector.
  BuildNames();
}

void CRoutingDlg::BuildNames() {
  for (int list = 0; list < 3; ++list) {
    const std::vector<std::string>& names = m_view->SourceNames(list);
    // Zero-filling clears older, longer names and ends each copied name, since strncpy adds no
    // terminator to one of 17 characters or more.
    m_names[list].assign(static_cast<size_t>(ListSize(list)) * kStride, 0);
    for (int i = 0; i < ListSize(list) && i < static_cast<int>(names.size()); ++i)
      std::strncpy(&m_names[list][static_cast<size_t>(i) * kStride], names[i].c_str(), kStride - 2);
    short count = static_cast<short>(ListSize(list));
    // At most 8 items show at once, 12 pixels each: a list of 20 opens 96 high.
    short visible = static_cast<short>(std::min<int>(count, 8));
    m_styles[list] = {90, 14, 62, 78, static_cast<short>(visible * 12), count, visible, {0, 0},
                      m_names[list].data(), kStride, 12, 12};
  }
}

void CRoutingDlg::PlaceRow(int row, CListSelector& selector) {
  CPoint p = PlaceOfRow(row);
  // The list opens 14 below the selector: for row 2 it starts at y 76, and its fourth item covers
  // 112 to 123.
  selector.Init(&m_styles[ListOfRow(row)], p.x, p.y, p.x, p.y + 14);
}

void CRoutingDlg::WriteRow(int row, int item) {
  SetRouting(row, item);
  // Reading back shows what the card took, not what was picked.
  RefreshRoutingRow(row);
}

void CRoutingDlg::SetRouting(int row, int position) {
  if (row < 0 || row >= kRoutingRows) return;
  int* cache = m_view->RoutingCache();
  int word = cache[row];
  // The other half may have changed since this row was cached; if the read fails, the cached word
  // is used.
  if (kx_get_control(m_view->Client(), Card(), RoutingWordOf(row), &word) != 0) cache[row] = word;
  int value = ValueAt(ListOfRow(row), position);
  // Output 1 set to value 1 turns 0x0002 into 0x0102, keeping output 2.
  kx_set_control(m_view->Client(), Card(), RoutingWordOf(row), WithRowValue(row, cache[row], value));
}

void CRoutingDlg::RefreshRoutingRow(int row) {
  if (row < 0 || row >= kRoutingRows) return;
  int* cache = m_view->RoutingCache();
  int word = 0;
  if (kx_get_control(m_view->Client(), Card(), RoutingWordOf(row), &word) == 0) {
    if (row < 10) cache[row] = 0;
  } else {
    cache[row] = word;
    // Values are not positions: 0x0C is position 10 for an output. A value outside the list shows
    // position 0.
    Selector(row).SetSelection(PositionOfValue(ListOfRow(row), RowValue(row, word)));
  }
  RedrawSelector(row);
}

void CRoutingDlg::RefreshAll() {
  BuildNames();
  for (int row = 0; row < kRoutingRows; ++row) RefreshRoutingRow(row);
  Invalidate(FALSE);
}

void CRoutingDlg::ControlChanged(int id) {
  int rows[2];
  RowsOfRoutingWord(id, rows);
  // An entry below 0 means no row.
  for (int r : rows)
    if (r >= 0) RefreshRoutingRow(r);
}

void CRoutingDlg::OpenPresets() { m_view->OpenRoutingPresets(); }
