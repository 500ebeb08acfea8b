/*
 * Maps rows to card controls and list items to signal codes: row n is control firstId + n in the
 * routing tables. A read goes from the card to the shared cache, then to the selector and the
 * screen. A pick goes the other way, from item to code to card, and leaves the cache as it is
 * until the next read.
 */
#include "routing_dialog.h"

#include <cstdio>

#include "quenthk.h"

CRoutingDlg::CRoutingDlg(const face::RoutingTables& tables, int client, int card, int* cache,
                         std::function<void()> presets, CWnd* parent)
    : CRoutingSelectorsDlg(tables.rowCount, card, Sizing::kByLanguage, parent), T(tables), m_client(client), m_cache(cache),
      m_presets(std::move(presets)) {
  m_names = face::RoutingNames(T);
  // The names must be built first, because the style takes a pointer to their text.
  m_style = {75, 15, 55, 75, 76, static_cast<short>(T.sourceCount), 6, {0, 0}, m_names.c_str(), T.nameSlot, 10, 14};
}

void CRoutingDlg::PlaceRow(int row, CListSelector& selector) {
  const face::RoutingRow& r = T.rows[row];
  selector.Init(&m_style, r.faceX, r.faceY, r.listX, r.listY);
}

void CRoutingDlg::ControlChanged(int id) {
  if (id >= T.firstId && id < T.firstId + T.rowCount) ReadRouting(id - T.firstId);
}

void CRoutingDlg::ReadRouting(int output) {
  if (output < 0 || output >= T.rowCount) return;
  int value = 0;
  if (kx_get_control(m_client, Card(), T.firstId + output, &value) != 0) {
    m_cache[output] = value;
    Selector(output).SetSelection(face::RoutingItemOfCode(T, value));
  } else {
    // A failed read caches code 0 but shows the silence item.
    m_cache[output] = 0;
    Selector(output).SetSelection(T.silenceItem);
  }
  char line[64];
  std::snprintf(line, sizeof line, "panel: routing output %d code %d item %d", output + 1, m_cache[output],
                Selection(output));
  OutputDebugStringA(line);
  RedrawSelector(output);
}

void CRoutingDlg::SetRouting(int output, int item) {
  int code = face::RoutingCodeOfItem(T, output, item);
  // A negative code means there is nothing to write.
  if (code < 0) return;
  kx_set_control(m_client, Card(), T.firstId + output, code);
}
