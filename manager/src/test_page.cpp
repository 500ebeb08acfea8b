#include "test_page.h"

#include <cstdio>

#include "manager.h"
#include "quenthk.h"

namespace {

struct Sent {
  int id;
  int control;
  int value;  // buttons only; a check box or radio pair sends its state
};

// The input source buttons: MIC, -10dBv, +4dBu of channels 1 to 4.
constexpr Sent kSourceButtons[] = {
    {1074, 0x010101, 0}, {2171, 0x010101, 1}, {2172, 0x010101, 2}, {1075, 0x020101, 0},
    {2173, 0x020101, 1}, {2174, 0x020101, 2}, {1076, 0x030101, 0}, {2176, 0x030101, 1},
    {2177, 0x030101, 2}, {1077, 0x040101, 0}, {2179, 0x040101, 1}, {2180, 0x040101, 2},
};
// Check boxes and the Analog/SPDIF pairs: the control and the box whose check is sent.
struct Toggle {
  int id;
  int control;
  int checkedBox;
};
constexpr Toggle kToggles[] = {
    {1049, 0x010205, 1049}, {2197, 0x010305, 2197}, {2188, 0x032101, 2184},
    {2184, 0x032101, 2184}, {2189, 0x042101, 2185}, {2185, 0x042101, 2185},
};
constexpr Sent kDials[] = {
    {2170, 0x010102, 0}, {2175, 0x020102, 0}, {2178, 0x030102, 0}, {2181, 0x040102, 0}, {2182, 0x030104, 0},
    {2183, 0x040104, 0}, {2187, 0x010201, 0}, {2190, 0x010202, 0}, {2191, 0x010203, 0}, {2192, 0x010204, 0},
    {2193, 0x010301, 0}, {2194, 0x010302, 0}, {2195, 0x010303, 0}, {2196, 0x010304, 0}, {2186, 0x0706, 0},
};
constexpr int kRoomSize = 2186, kRoomSizeField = 1001;

}  // namespace

BEGIN_MESSAGE_MAP(CTestPage, CDeskPage)
  ON_CONTROL_RANGE(BN_CLICKED, 1049, 1049, OnButton)
  ON_CONTROL_RANGE(BN_CLICKED, 1074, 1077, OnButton)
  ON_CONTROL_RANGE(BN_CLICKED, 2171, 2197, OnButton)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CTestPage, CDeskPage)
  ON_EVENT_RANGE(CTestPage, 2170, 2196, 1, OnDial, VTS_PI2)
END_EVENTSINK_MAP()

void CTestPage::OnButton(UINT id) {
  for (const Sent& b : kSourceButtons)
    if (b.id == static_cast<int>(id)) return Card().Set(b.control, b.value);
  for (const Toggle& t : kToggles)
    if (t.id == static_cast<int>(id)) return Card().Set(t.control, IsDlgButtonChecked(t.checkedBox) == BST_CHECKED ? 1 : 0);
}

// The dials send their value (the event's, which is the dial's value property);
// Room Size shows what the card took.
BOOL CTestPage::OnDial(UINT id, short* value) {
  for (const Sent& d : kDials) {
    if (d.id != static_cast<int>(id)) continue;
    int result = kx_set_control(Manager().connection, Manager().currentCard, d.control, *value);
    if (d.id == kRoomSize && result == 1) {
      char text[16];
      std::snprintf(text, sizeof text, "%d", *value);
      SetDlgItemText(kRoomSizeField, text);
    }
    return TRUE;
  }
  return FALSE;
}
