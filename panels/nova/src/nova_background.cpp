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

size_t FaceBytes(CBitmap& bitmap, size_t buffer) {
  BITMAP info{};
  bitmap.GetBitmap(&info);
  return std::min(buffer, static_cast<size_t>(info.bmWidthBytes) * static_cast<size_t>(info.bmHeight));
}

}  // namespace

int CNovaView::BitsPerPixel() const { return m_format == 0 ? 16 : m_format == 1 ? 24 : 32; }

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
  const ColorPanel& panel = NovaColorPanel();
  HBITMAP skin = static_cast<HBITMAP>(m_skin.GetSafeHandle());
  size_t bytes = FaceBytes(m_skin, m_faceBuffer.size());
  if (!m_tinted) {
    m_tinted = true;
    ::GetBitmapBits(skin, static_cast<LONG>(bytes), m_faceBuffer.data());
    int list = panel.colors[static_cast<size_t>(m_colour)].tintList;
    if (list >= 0 && list < static_cast<int>(panel.tintLists.size()))
      ApplyTintList(panel.tintLists[static_cast<size_t>(list)], FaceBuffer{&m_faceBuffer, BitsPerPixel()});
    ::SetBitmapBits(skin, static_cast<DWORD>(bytes), m_faceBuffer.data());
  } else {
    ColorState state{m_colour, panel.colors[static_cast<size_t>(m_colour)].tintList, &m_faceBuffer, BitsPerPixel()};
    CColorDlg dialog(panel, state, this);
    if (dialog.DoModal() == IDOK && state.colour != m_colour) {
      m_colour = std::clamp(state.colour, 0, 47);
      WriteSetting("BkgColor", static_cast<DWORD>(m_colour));
      ::SetBitmapBits(skin, static_cast<DWORD>(bytes), m_faceBuffer.data());
    }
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
