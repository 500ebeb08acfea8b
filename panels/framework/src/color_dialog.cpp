/*
 * Lets the user pick one of 48 background colours and recolours a panel's skin bitmap to match. A
 * colour is a base skin plus a list of pixel transforms, and recolouring means loading the plain
 * skin, reading its pixels into the face buffer, running the list and writing them back.
 * ChooseBackground runs the dialog modally over the caller's own face buffer, which swatch
 * sampling, preview and final result all share. The dialog therefore has to leave the right face
 * in that buffer when it closes, and ChooseBackground then copies it into the skin. Whether the
 * preview is shown is remembered between dialogs.
 */
#include <algorithm>
#include <cstring>

#include "color_dialog.h"
#include "panel_app.h"
#include "panel_page.h"

namespace {

constexpr UINT kIconId = 128;

// A depth other than 16 or 24 is taken as four bytes per pixel.
size_t BytesPerPixel(int bits) { return bits == 16 ? 2 : bits == 24 ? 3 : 4; }

// The bytes of a bitmap's pixels that fit a buffer of `buffer` bytes.
size_t BitmapBytes(CBitmap& bitmap, size_t buffer) {
  BITMAP info{};
  bitmap.GetBitmap(&info);
  // Taking the smaller size keeps the bit copies inside the buffer when the bitmap is larger.
  // bmWidthBytes is the stored row length, so padding at the end of a row is counted too.
  return std::min(buffer, static_cast<size_t>(info.bmWidthBytes) * static_cast<size_t>(info.bmHeight));
}

}  // namespace

// Tints whatever pixels the skin holds now, so the caller must pass a freshly loaded skin; a
// second call on the same bitmap would add one tint to another.
void TintSkin(const ColorPanel& panel, int colour, CBitmap& skin, const FaceBuffer& face) {
  HBITMAP bitmap = static_cast<HBITMAP>(skin.GetSafeHandle());
  if (bitmap == nullptr || face.bytes == nullptr) return;
  size_t size = BitmapBytes(skin, face.bytes->size());
  ::GetBitmapBits(bitmap, static_cast<LONG>(size), face.bytes->data());
  int list = panel.colors[static_cast<size_t>(std::clamp(colour, 0, 47))].tintList;
  // An index outside the tint lists means no tint, and the pixels are written back as they were
  // read.
  if (list >= 0 && list < static_cast<int>(panel.tintLists.size()))
    ApplyTintList(panel.tintLists[static_cast<size_t>(list)], face);
  ::SetBitmapBits(bitmap, static_cast<DWORD>(size), face.bytes->data());
}

// Returns the new colour's index, or -1 when the dialog is cancelled, the colour is unchanged or
// there is no face buffer. In those cases the skin bitmap is not touched.
int ChooseBackground(const ColorPanel& panel, int colour, CBitmap& skin, const FaceBuffer& face, CWnd* parent) {
  colour = std::clamp(colour, 0, 47);
  // The dialog reports its choice by writing into this local state, while the face bytes it points
  // to are the caller's own.
  ColorState state{colour, panel.colors[static_cast<size_t>(colour)].tintList, face.bytes, face.bitsPerPixel};
  CColorDlg dialog(panel, state, parent);
  if (dialog.DoModal() != IDOK || state.colour == colour || face.bytes == nullptr) return -1;
  // OnOK has already left the chosen colour's face in the buffer, so only a copy into the skin
  // remains.
  if (HBITMAP bitmap = static_cast<HBITMAP>(skin.GetSafeHandle()))
    ::SetBitmapBits(bitmap, static_cast<DWORD>(BitmapBytes(skin, face.bytes->size())), face.bytes->data());
  return std::clamp(state.colour, 0, 47);
}

bool& CColorDlg::AllowPreview() {
  // A static local keeps the user's choice for the next dialog in the same run.
  static bool allow = true;
  return allow;
}

bool& CColorDlg::Recompute() {
  // Set when the preview bitmap no longer matches the selection and cleared by DrawPreview, which
  // does the recolouring.
  static bool recompute = true;
  return recompute;
}

CColorDlg::CColorDlg(const ColorPanel& panel, ColorState& state, CWnd* parent)
    : CDialog(panel.templateId, parent), m_panel(panel), m_state(state) {}

CColorDlg::~CColorDlg() = default;

void CColorDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BEGIN_MESSAGE_MAP(CPaintedControl, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

void CPaintedControl::OnPaint() {
  // The control paints itself first, which also validates its update region; the extra drawing
  // then goes on top. In the other order the control would cover it. CWindowDC measures from the
  // corner of the whole window, not of the client area.
  Default();
  if (!draw) return;
  CWindowDC dc(this);
  draw(dc);
}

BEGIN_MESSAGE_MAP(CColorDlg, CDialog)
  ON_WM_PAINT()
END_MESSAGE_MAP()

COLORREF CColorDlg::SwatchOf(const ColorPanel& panel, int index, const uint8_t sample[4]) {
  // Works on a copy, because the caller uses one sample for several colours.
  uint8_t px[4];
  std::memcpy(px, sample, 4);
  const BackgroundColor& colour = panel.colors[static_cast<size_t>(index)];
  if (colour.tintList >= 0 && colour.tintList < static_cast<int>(panel.tintLists.size()))
    for (int code : panel.tintLists[static_cast<size_t>(colour.tintList)]) TransformPixel(code, px);
  // Pixels are stored blue, green, red, while RGB takes red first.
  return RGB(px[2], px[1], px[0]);
}

bool CColorDlg::LoadSkinPixels(int skin, CBitmap& bitmap) {
  // The same CBitmap object is loaded repeatedly, so the old bitmap has to be released before
  // another can be attached.
  bitmap.DeleteObject();
  if (skin < 0 || skin > 3 || !bitmap.LoadBitmap(m_panel.skins[static_cast<size_t>(skin)]) || m_state.face == nullptr)
    return false;
  size_t size = BitmapBytes(bitmap, m_state.face->size());
  ::GetBitmapBits(static_cast<HBITMAP>(bitmap.GetSafeHandle()), static_cast<LONG>(size), m_state.face->data());
  return true;
}

void CColorDlg::SamplePixel(uint8_t out[4]) const {
  // Zeroing first makes the sample black when there is no buffer or the position lies past its
  // end.
  std::memset(out, 0, 4);
  if (m_state.face == nullptr) return;
  size_t bpp = BytesPerPixel(m_state.bitsPerPixel);
  // Rows are taken as faceWidth pixels with no padding. For a face 736 wide and a sample at 500,
  // 270 the pixel index is 270 * 736 + 500 = 199220, which is byte 796880 at 32 bits.
  size_t at = (static_cast<size_t>(m_panel.sample.y) * static_cast<size_t>(m_panel.faceWidth) +
               static_cast<size_t>(m_panel.sample.x)) * bpp;
  if (at + bpp > m_state.face->size()) return;
  const unsigned char* p = m_state.face->data() + at;
  if (bpp == 2) WidenPixel16(static_cast<uint16_t>(p[0] | p[1] << 8), out);
  else std::memcpy(out, p, bpp);
}

void CColorDlg::RecolorPreview() {
  // Reloading the plain skin each time stops the tints of earlier selections from piling up.
  if (!LoadSkinPixels(m_panel.colors[static_cast<size_t>(m_selection)].skin, m_preview)) return;
  TintSkin(m_panel, m_selection, m_preview, Face());
}

BOOL CColorDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The preview and the swatches are drawn over their controls as these paint.
  if (m_previewFrame.SubclassDlgItem(m_panel.previewFrame, this)) {
    m_previewFrame.GetClientRect(&m_previewRect);
    m_previewRect.DeflateRect(5, 15, 5, 5);
    m_previewFrame.draw = [this](CDC& dc) { DrawPreview(dc); };
  }
  if (CWnd* first = GetDlgItem(static_cast<int>(m_panel.swatches[0]))) {
    CRect r;
    first->GetWindowRect(&r);
    m_swatchInner = CRect(2, 2, r.Width() - 2, r.Height() - 2);
  }
  for (int i = 0; i < 48; ++i)
    if (m_swatchControls[static_cast<size_t>(i)].SubclassDlgItem(m_panel.swatches[static_cast<size_t>(i)], this))
      m_swatchControls[static_cast<size_t>(i)].draw = [this, i](CDC& dc) { DrawSwatch(i, dc); };
  // The swatches: each colour's tint list over its skin's sample pixel.
  uint8_t sample[4] = {0, 0, 0, 0};
  int loaded = -1;
  CBitmap skin;
  for (int i = 0; i < 48; ++i) {
    int s = m_panel.colors[static_cast<size_t>(i)].skin;
    // The skin is loaded and sampled again only when it differs from the previous colour's;
    // otherwise the last sample still holds.
    if (s != loaded) {
      loaded = s;
      LoadSkinPixels(s, skin);
      SamplePixel(sample);
    }
    m_swatches[static_cast<size_t>(i)] = SwatchOf(m_panel, i, sample);
  }
  CheckDlgButton(static_cast<int>(m_panel.allowPreview), AllowPreview() ? BST_CHECKED : BST_UNCHECKED);
  m_selection = std::clamp(m_state.colour, 0, 47);
  // The swatch loop has overwritten the shared face buffer with plain skins. This puts the current
  // colour's face back, which OnCancel relies on when the selection was not changed.
  RecolorPreview();
  if (CFont* font = Panel().panelFont; font != nullptr && font->GetSafeHandle() != nullptr)
    for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL), m_panel.colorsGroup, m_panel.previewFrame,
                    m_panel.allowPreview})
      if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->SetFont(font);
  return TRUE;
}

BOOL CColorDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == STN_CLICKED || code == BN_CLICKED) {
    // The position in the swatch list is the colour's index, so the control ids need not be
    // consecutive.
    auto swatch = std::find(m_panel.swatches.begin(), m_panel.swatches.end(), id);
    if (swatch != m_panel.swatches.end()) {
      OnSwatch(static_cast<int>(swatch - m_panel.swatches.begin()));
      return TRUE;
    }
    if (id == m_panel.allowPreview) {
      AllowPreview() = !AllowPreview();
      // DrawPreview does nothing while the preview is off, so a selection made meanwhile has to be
      // rendered now.
      if (AllowPreview()) RecolorPreview();
      if (m_previewFrame.m_hWnd != nullptr) m_previewFrame.Invalidate(TRUE);
      return TRUE;
    }
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CColorDlg::OnSwatch(int index) {
  // Only marks the preview as stale. The costly recolouring waits until DrawPreview runs, and is
  // skipped while the preview is off.
  if (index != m_selection) Recompute() = true;
  m_selection = index;
  if (m_previewFrame.m_hWnd != nullptr) m_previewFrame.Invalidate(TRUE);
  // The swatches are repainted so that the old selection loses its sunken edge and the new one
  // gains it.
  for (CPaintedControl& swatch : m_swatchControls)
    if (swatch.m_hWnd != nullptr) swatch.Invalidate(FALSE);
}

void CColorDlg::OnPaint() {
  // The paint DC is needed although nothing is drawn with it: creating it validates the window,
  // and without that WM_PAINT would keep coming.
  CPaintDC dc(this);
  if (HICON icon = AfxGetApp() != nullptr ? AfxGetApp()->LoadIcon(kIconId) : nullptr) {
    SetIcon(icon, TRUE);
    SetIcon(icon, FALSE);
  }
}

void CColorDlg::DrawPreview(CDC& dc) {
  if (!AllowPreview()) return;
  if (Recompute()) {
    Recompute() = false;
    RecolorPreview();
  }
  CDC memory;
  memory.CreateCompatibleDC(&dc);
  CBitmap* old = memory.SelectObject(&m_preview);
  dc.StretchBlt(m_previewRect.left, m_previewRect.top, m_previewRect.Width(), m_previewRect.Height(), &memory, 0, 0,
                m_panel.faceWidth, m_panel.faceHeight, SRCCOPY);
  // The preview bitmap must be out of the DC again, since a selected bitmap cannot be deleted and
  // the next recolouring deletes and reloads it.
  memory.SelectObject(old);
}

void CColorDlg::DrawSwatch(int index, CDC& dc) {
  CBrush brush(m_swatches[static_cast<size_t>(index)]);
  dc.FillRect(&m_swatchInner, &brush);
  CRect edge = m_swatchInner;
  dc.DrawEdge(&edge, index == m_selection ? BDR_SUNKENOUTER : BDR_RAISEDOUTER, BF_RECT);
}

void CColorDlg::OnOK() {
  // The recolouring is done here even if the preview was off, because ChooseBackground takes the
  // face buffer as the result.
  if (m_selection != m_state.colour) {
    m_state.colour = m_selection;
    RecolorPreview();
  }
  m_state.tintList = m_panel.colors[static_cast<size_t>(m_state.colour)].tintList;
  EndDialog(IDOK);
}

void CColorDlg::OnCancel() {
  m_state.tintList = m_panel.colors[static_cast<size_t>(std::clamp(m_state.colour, 0, 47))].tintList;
  // The face buffer holds the current colour's face again, whatever was previewed.
  if (m_selection != m_state.colour) {
    m_selection = std::clamp(m_state.colour, 0, 47);
    RecolorPreview();
  }
  m_selection = std::clamp(m_state.colour, 0, 47);
  EndDialog(IDCANCEL);
}
