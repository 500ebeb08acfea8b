// The QuenSola routing dialog: the sources of the card's ten outputs, its
// five recording pairs and its monitor bus, one list selector a row (the
// shared selector dialog), kept in the main view's routing cache and
// refreshed from the card.
#pragma once

#include <string>
#include <vector>

#include "routing_selectors.h"

class CNovaView;

class CRoutingDlg : public CRoutingSelectorsDlg {
 public:
  explicit CRoutingDlg(CNovaView* view);

  // Writes a row's choice: the picked position's value into the row's part of its control.
  void SetRouting(int row, int position);
  // Reads a row from the card and shows it.
  void RefreshRoutingRow(int row);
  // The source names changed (a digital-input selector): every row again.
  void RefreshAll();
  int Shown(int row) const { return Selection(row); }

 protected:
  void PlaceRow(int row, CListSelector& selector) override;
  void ReadRow(int row) override { RefreshRoutingRow(row); }
  void WriteRow(int row, int item) override;
  void ControlChanged(int id) override;
  void OpenPresets() override;

 private:
  void BuildNames();

  CNovaView* m_view;
  std::vector<char> m_names[3];
  ListSelectorStyle m_styles[3]{};
};
