// The panels' background colours: the colour transforms over one pixel and
// over a face buffer, and the modal colour dialog "Color Selection" with its
// 48 swatches and the live preview of the face. What differs from panel to
// panel (template and ids, skins, face size, sample pixel, colour tables) is
// a ColorPanel; what the dialog shares with the main view is a ColorState.
//
//   ColorState state{colour, tintList, &faceBuffer, bitsPerPixel};
//   CColorDlg dlg(NovaColorPanel(), state, this);
//   if (dlg.DoModal() == IDOK && state.colour != colour) { /* take the face buffer over */ }
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "afxwin.h"

// ---- the transforms ----

// Applies transform `code` to one pixel of blue, green, red and spare bytes:
// 2 to 6 permute the channels (the spare byte becomes 0), 7 inverts them,
// 8 greys them, 9 to 11 double red, green or blue (at most 255), 12 to 14
// double red, green or blue where it differs from the pixel's average by more
// than 15; other codes change nothing.
void TransformPixel(int code, uint8_t pixel[4]);

// The face buffer of the display's format: 16-bit pixels 5-6-5 red, green,
// blue; 24 and 32-bit pixels blue, green, red (and spare) bytes.
struct FaceBuffer {
  std::vector<unsigned char>* bytes = nullptr;
  int bitsPerPixel = 32;
};

// Transform `code` over every pixel of the buffer. A 16-bit pixel is widened
// to bytes as the swatches are (5 bits << 3, 6 bits << 2), transformed as one
// pixel and narrowed again, so that face, preview and swatch agree.
void TransformBackgroundPixels(int code, const FaceBuffer& face);
// One tint list's codes in order.
void ApplyTintList(const std::vector<int>& codes, const FaceBuffer& face);

// A 16-bit 5-6-5 pixel as blue, green, red bytes (5 bits << 3, 6 bits << 2).
void WidenPixel16(uint16_t pixel, uint8_t out[4]);
uint16_t NarrowPixel16(const uint8_t pixel[4]);

// ---- per-panel data ----

struct BackgroundColor {
  int skin;      // 0 to 3
  int tintList;  // index of the panel's tint lists
};

struct ColorPanel {
  UINT templateId = 144;
  UINT colorsGroup = 1246, previewFrame = 1143, allowPreview = 1141;
  std::array<UINT, 48> swatches{};
  std::array<UINT, 4> skins{};
  int faceWidth = 736, faceHeight = 376;
  POINT sample{500, 270};
  std::array<BackgroundColor, 48> colors{};
  std::vector<std::vector<int>> tintLists;
};
const ColorPanel& NovaColorPanel();

// ---- a face's background ----

// Recolours a loaded skin by the tint list of colour index `colour` of the
// panel's table, through the face buffer (face-sized, the display's format):
// the skin's pixels into the buffer, the list's transforms, and back.
void TintSkin(const ColorPanel& panel, int colour, CBitmap& skin, const FaceBuffer& face);
// The colour dialog over a face showing `colour`: when another colour is
// chosen, its tinted skin (which the dialog leaves in the face buffer)
// becomes the pixels of `skin` and the new index is returned; -1 when the
// dialog is cancelled or the colour stays.
int ChooseBackground(const ColorPanel& panel, int colour, CBitmap& skin, const FaceBuffer& face, CWnd* parent);

// ---- the dialog ----

// What the dialog shares with the main view.
struct ColorState {
  int colour = 10;     // the current colour index (the card's BkgColor)
  int tintList = 15;   // the main view's current tint list
  std::vector<unsigned char>* face = nullptr;  // the face buffer, face-sized
  int bitsPerPixel = 32;
};

// A control of a template that draws something of its owner's over itself
// after it has painted.
class CPaintedControl : public CWnd {
 public:
  std::function<void(CDC&)> draw;

 protected:
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()
};

class CColorDlg : public CDialog {
 public:
  CColorDlg(const ColorPanel& panel, ColorState& state, CWnd* parent = nullptr);
  ~CColorDlg() override;

  int Selection() const { return m_selection; }
  COLORREF SwatchColor(int index) const { return m_swatches[static_cast<size_t>(index)]; }
  // The swatch colour of a colour index from its skin's sample pixel.
  static COLORREF SwatchOf(const ColorPanel& panel, int index, const uint8_t sample[4]);
  // The preview's allow and recompute flags, kept from one opening to the next.
  static bool& AllowPreview();
  static bool& Recompute();

  void RecolorPreview();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  FaceBuffer Face() const { return FaceBuffer{m_state.face, m_state.bitsPerPixel}; }
  // The skin's pixels into the face buffer; false when it cannot be loaded.
  bool LoadSkinPixels(int skin, CBitmap& bitmap);
  void SamplePixel(uint8_t out[4]) const;
  void DrawPreview(CDC& dc);
  void DrawSwatch(int index, CDC& dc);
  void OnSwatch(int index);

  const ColorPanel& m_panel;
  ColorState& m_state;
  int m_selection = 0;
  std::array<COLORREF, 48> m_swatches{};
  CBitmap m_preview;
  CRect m_previewRect, m_swatchInner;  // in the preview frame's and a swatch's own coordinates
  CPaintedControl m_previewFrame;
  std::array<CPaintedControl, 48> m_swatchControls;
};
