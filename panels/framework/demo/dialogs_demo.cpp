// The framework's dialogs on a card of the machine: a panel without a face
// whose view lends the Advanced dialog and the colour dialog what a panel's
// main view does (its connection, its card, the cards found, 22 meter values
// read every 70 ms). "/cardN" chooses card N (else card 0).
// What happens is told as "panel: " lines of the machine's debug log; the
// face buffer that the colour dialog leaves is written to C:\face.bin and the
// untinted skins to C:\skin<n>.bin.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "advanced_dialog.h"
#include "color_dialog.h"
#include "panel_app.h"
#include "quenthk.h"

namespace {

constexpr UINT ID_ADVANCED = 32790, ID_ALL_COLORS = 32780, kTick = 1000;
// Handed to kx_open together with the view's window. OnControlChanged only answers 0, because the
// meter values are polled by the timer and not taken from this message.
constexpr UINT WM_CONTROL_CHANGED = 0x4000;
// Set by another process: 1 selects card wParam, as the panels' card menus do.
constexpr UINT WM_SELECT_CARD = WM_APP + 22;

// The Nova panel's 22 meter nodes: inputs 1 to 10, playback 1 to 10, monitor.
const int kMeterIds[22] = {0x015101, 0x025101, 0x035101, 0x045101, 0x055101, 0x065101, 0x075101, 0x085101,
                           0x095101, 0x0A5101, 0x415101, 0x425101, 0x435101, 0x445101, 0x455101, 0x465101,
                           0x475101, 0x485101, 0x495101, 0x4A5101, 0x815201, 0x825201};

// Replaces a file left by an earlier run. If the file can't be created, nothing is written and the
// caller isn't told.
void WriteMachineFile(const char* path, const std::vector<unsigned char>& bytes) {
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

}  // namespace

// The view is window and session in one: it passes itself to the Advanced dialog as the
// PanelSession, and the const getters below answer from members that OnInitialUpdate, OnSelectCard
// and OnTimer fill.
class CDialogsView : public CFormView, public PanelSession {
  DECLARE_DYNCREATE(CDialogsView)
 public:
  CDialogsView() : CFormView(101), m_panel(NovaAdvancedPanel()) {}
  void OnInitialUpdate() override;
  void OnDraw(CDC*) override {}

  int Client() const override { return m_client; }
  int Card() const override { return m_card; }
  int CardCount() const override { return m_cardCount; }
  // An index outside the cards found gives -1, the same answer as for a card whose information
  // could not be read.
  int CardType(int index) const override { return index >= 0 && index < m_cardCount ? m_types[index] : -1; }
  // The node is a position in kMeterIds, 0 to 21, and not one of the ids themselves: node 20 is id
  // 0x815201. The value is the one from the last timer tick; on false, *value is left untouched.
  bool MeterValue(int node, int* value) const override {
    if (node < 0 || node >= 22) return false;
    *value = m_meters[node].value;
    return true;
  }

 protected:
  void DoDataExchange(CDataExchange*) override {}
  afx_msg void OnAdvanced() { CAdvancedDlg::Open(m_panel, *this, this); }
  afx_msg void OnAllColors();
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnDestroy();
  afx_msg LRESULT OnControlChanged(WPARAM, LPARAM) { return 0; }
  afx_msg LRESULT OnSelectCard(WPARAM card, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  AdvancedPanel m_panel;
  int m_client = 0, m_card = 0, m_cardCount = 0;
  // Four slots, which is why OnInitialUpdate caps m_cardCount at 4 before filling them.
  int m_types[4] = {-1, -1, -1, -1};
  kx_control_node_type m_meters[22]{};
  // The colour dialog's choices, kept here so that they survive from one opening to the next.
  int m_colour = 10, m_tintList = 15;
  std::vector<unsigned char> m_face;
  int m_bits = 32;
  CFont m_font;
};

IMPLEMENT_DYNCREATE(CDialogsView, CFormView)

BEGIN_MESSAGE_MAP(CDialogsView, CFormView)
  ON_COMMAND(ID_ADVANCED, OnAdvanced)
  ON_COMMAND(ID_ALL_COLORS, OnAllColors)
  ON_WM_TIMER()
  ON_WM_DESTROY()
  ON_MESSAGE(WM_CONTROL_CHANGED, OnControlChanged)
  ON_MESSAGE(WM_SELECT_CARD, OnSelectCard)
END_MESSAGE_MAP()

void CDialogsView::OnInitialUpdate() {
  CFormView::OnInitialUpdate();
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  // If the display mode can't be read, 32 bits per pixel are assumed; the size of the face buffer
  // depends on this.
  m_bits = EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode) ? static_cast<int>(mode.dmBitsPerPel) : 32;
  const ColorPanel& colours = NovaColorPanel();
  // One zeroed byte buffer for the whole face: at 32 bits a pixel takes 32 / 8 = 4 bytes, at 16
  // bits 2.
  m_face.assign(static_cast<size_t>(colours.faceWidth) * colours.faceHeight * (m_bits / 8), 0);
  m_font.CreateFont(14, 5, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
  // The shared panel state keeps a pointer, so the font has to be a member of the view and not a
  // local.
  Panel().panelFont = &m_font;

  // Needs the window handle, so it can't move to the constructor, and comes first because the kx
  // calls below take the client it returns.
  m_client = kx_open(m_hWnd, WM_CONTROL_CHANGED);
  m_cardCount = kx_get_num_quen_cards(m_client);
  if (m_cardCount > 4) m_cardCount = 4;
  for (int card = 0; card < m_cardCount; ++card) {
    kx_card_type info{};
    m_types[card] = kx_get_quen_card_info(m_client, card, &info) ? static_cast<int>(info.type) : -1;
  }
  const char* line = AfxGetApp()->m_lpCmdLine;
  // With "/card2" the search finds the slash and arg + 5 points at the "2". When no digits follow,
  // atoi gives 0, the same card as without the switch.
  const char* arg = line != nullptr ? std::strstr(line, "/card") : nullptr;
  OnSelectCard(arg != nullptr ? static_cast<WPARAM>(std::atoi(arg + 5)) : 0, 0);
  // The ids must be in place before the timer starts, since each tick hands this array to
  // kx_get_controls to have the values read.
  for (int i = 0; i < 22; ++i) m_meters[i].id = kMeterIds[i];
  SetTimer(kTick, 70, nullptr);
  GetParentFrame()->SetWindowText("Quen Dialogs Panel");
  PanelLog("started on card %d of %d (client %d)", m_card, m_cardCount, m_client);
}

LRESULT CDialogsView::OnSelectCard(WPARAM card, LPARAM) {
  // Stored before CardChanged is called, so that a dialog asking Card() from then on gets the new
  // number. Startup comes through here too, so the first card is announced like a later one.
  m_card = static_cast<int>(card);
  kx_set_control(m_client, m_card, kCurrentCardControl, m_card);
  CAdvancedDlg::CardChanged();
  PanelLog("card %d", m_card);
  return 0;
}

void CDialogsView::OnTimer(UINT_PTR id) {
  if (id == kTick) kx_get_controls(m_client, m_card, 22, m_meters);
  CFormView::OnTimer(id);
}

void CDialogsView::OnAllColors() {
  const ColorPanel& colours = NovaColorPanel();
  for (int skin = 0; skin < 4; ++skin) {
    CBitmap bitmap;
    // A fresh zeroed buffer for each skin, as large as the face. A skin that fails to load
    // therefore still gives a file, full of zeros, and GetBitmapBits can't copy more than fits.
    std::vector<unsigned char> bits(m_face.size());
    if (bitmap.LoadBitmap(colours.skins[static_cast<size_t>(skin)]))
      ::GetBitmapBits(static_cast<HBITMAP>(bitmap.GetSafeHandle()), static_cast<LONG>(bits.size()), bits.data());
    char path[32];
    std::snprintf(path, sizeof path, "C:\\skin%d.bin", skin);
    WriteMachineFile(path, bits);
  }
  // The dialog works on m_face itself through the pointer, while the colour and tint list come
  // back through state.
  ColorState state{m_colour, m_tintList, &m_face, m_bits};
  CColorDlg dlg(colours, state, this);
  INT_PTR result = dlg.DoModal();
  // Copied back after OK and Cancel alike, so the next opening starts from whatever the dialog
  // left in state.
  m_colour = state.colour;
  m_tintList = state.tintList;
  WriteMachineFile("C:\\face.bin", m_face);
  PanelLog("colours %s colour %d tint list %d bits %d", result == IDOK ? "ok" : "cancel", m_colour, m_tintList, m_bits);
}

void CDialogsView::OnDestroy() {
  // The order matters: the dialog goes first because it uses this view as its session, then the
  // timer because its tick uses the client, and the client last. A client of 0 means that none was
  // opened.
  CAdvancedDlg::CloseCurrent();
  KillTimer(kTick);
  if (m_client != 0) kx_close(m_client);
  CFormView::OnDestroy();
}

class CDialogsApp : public CPanelApp {
 public:
  CDialogsApp() : CPanelApp(PanelData{RUNTIME_CLASS(CNovaDoc), RUNTIME_CLASS(CDialogsView)}) {}
};
// MFC finds the application through this global object, which has to be constructed before WinMain
// runs.
CDialogsApp theApp;
