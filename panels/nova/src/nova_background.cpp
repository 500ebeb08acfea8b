// CNovaView's background: the card's colour index picks one of the four face
// skins and a tint list, whose colour transforms recolour the skin through
// the face buffer; the menu's four colours, and All Colors through the
// colour dialog.
#include <algorithm>

#include "color_dialog.h"
#include "face_host.h"
#include "nova_view.h"

namespace {

// The menu's entries and the colours they stand for: the four skins untinted.
constexpr int kMenuColours[] = {6, 23, 18, 32};

}  // namespace

int CNovaView::BitsPerPixel() const { return face::BitsPerPixelOfFormat(m_format); }

void CNovaView::ShowBackground(int colour) {
  const ColorPanel& panel = NovaColorPanel();
  m_colour = std::clamp(colour, 0, 47);
  LoadSkin(panel.colors[static_cast<size_t>(m_colour)].skin);
  m_tinted = false;
}

void CNovaView::SelectBackground(int entry) {
  ShowBackground(kMenuColours[entry]);
  WriteSetting("BkgColor", static_cast<DWORD>(m_colour));
}

void CNovaView::ApplyBackgroundColor() {
  const FaceBuffer face{&m_faceBuffer, BitsPerPixel()};
  if (!m_tinted) {
    m_tinted = true;
    TintSkin(NovaColorPanel(), m_colour, m_skin, face);
  } else if (int chosen = ChooseBackground(NovaColorPanel(), m_colour, m_skin, face, this); chosen >= 0) {
    m_colour = chosen;
    WriteSetting("BkgColor", static_cast<DWORD>(m_colour));
  }
  Invalidate(FALSE);
  UpdateWindow();
  RedrawFocusMark();
}

void CNovaView::OnBackgroundCommand(UINT id) {
  SelectBackground(static_cast<int>(id - ID_BACKGROUND_FIRST));
  ApplyBackgroundColor();
}

void CNovaView::OnUpdateBackgroundCommand(CCmdUI* pCmdUI) {
  pCmdUI->SetCheck(m_colour == kMenuColours[pCmdUI->m_nID - ID_BACKGROUND_FIRST]);
}

void CNovaView::OnAllColors() {
  ApplyBackgroundColor();
  RefreshFromCard();
}

void CNovaView::OnUpdateAllColors(CCmdUI* pCmdUI) {
  pCmdUI->SetCheck(std::find(std::begin(kMenuColours), std::end(kMenuColours), m_colour) == std::end(kMenuColours));
}
