// CRoutingDlg: the modal dialog that chooses, for each of the card's
// outputs, the signal that feeds it, one list selector an output (the
// shared selector dialog). Reads and writes use the main view's connection
// and card; the dialog's own connection only receives the service's
// notifications. The rows, sources and codes come from the panel's routing
// tables.
#pragma once

#include <functional>
#include <string>

#include "routing_selectors.h"
#include "routing_tables.h"

class CRoutingDlg : public CRoutingSelectorsDlg {
 public:
  // `cache` holds the last value read per output (rowCount entries), shared
  // with the main view; `presets` opens the presets manager for routings.
  CRoutingDlg(const face::RoutingTables& tables, int client, int card, int* cache,
              std::function<void()> presets, CWnd* parent);

  void ReadRouting(int output);
  void SetRouting(int output, int item);

 protected:
  void PlaceRow(int row, CListSelector& selector) override;
  void ReadRow(int row) override { ReadRouting(row); }
  void WriteRow(int row, int item) override { SetRouting(row, item); }
  void ControlChanged(int id) override;
  void OpenPresets() override {
    if (m_presets) m_presets();
  }

 private:
  const face::RoutingTables& T;
  int m_client;
  int* m_cache;
  std::function<void()> m_presets;
  std::string m_names;
  ListSelectorStyle m_style{};
};
