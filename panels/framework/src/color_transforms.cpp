// The background colour transforms, over one pixel and over a face buffer,
// and the Nova panel's colour tables.
#include <algorithm>
#include <utility>

#include "color_dialog.h"

namespace {

constexpr int kBlue = 0, kGreen = 1, kRed = 2, kSpare = 3;

// Saturates instead of wrapping: 127 becomes 254, and 128 or more becomes 255.
uint8_t Doubled(uint8_t v) { return v >= 128 ? 255 : static_cast<uint8_t>(v * 2); }

// Doubles one channel only where it differs from the pixel's average by more than 15, in either
// direction, so greys stay as they are. For blue 100, green 100, red 160 the average is 120; red
// is 40 away and becomes 255, and blue would be 20 away and become 200.
void DoubleWhereApart(uint8_t p[4], int channel) {
  int average = (p[kBlue] + p[kGreen] + p[kRed]) / 3;
  int v = p[channel];
  if (v - average > 15 || average - v > 15) p[channel] = Doubled(p[channel]);
}

}  // namespace

void TransformPixel(int code, uint8_t p[4]) {
  // The swaps read these copies, because the first assignment has already overwritten a channel
  // that the next one needs.
  uint8_t b = p[kBlue], g = p[kGreen], r = p[kRed];
  switch (code) {
    case 2: p[kBlue] = g, p[kGreen] = b; break;
    case 3: p[kGreen] = r, p[kRed] = g; break;
    case 4: p[kBlue] = r, p[kGreen] = b, p[kRed] = g; break;
    case 5: p[kBlue] = g, p[kGreen] = r, p[kRed] = b; break;
    case 6: p[kBlue] = r, p[kRed] = b; break;
    case 7: p[kBlue] = static_cast<uint8_t>(~b), p[kGreen] = static_cast<uint8_t>(~g), p[kRed] = static_cast<uint8_t>(~r); return;
    case 8: p[kBlue] = p[kGreen] = p[kRed] = static_cast<uint8_t>((b + g + r) / 3); return;
    case 9: p[kRed] = Doubled(r); return;
    case 10: p[kGreen] = Doubled(g); return;
    case 11: p[kBlue] = Doubled(b); return;
    case 12: DoubleWhereApart(p, kRed); return;
    case 13: DoubleWhereApart(p, kGreen); return;
    case 14: DoubleWhereApart(p, kBlue); return;
    // An unknown code leaves the pixel unchanged. Code 1, which appears in one of the tint lists
    // below, ends here.
    default: return;
  }
  // Only codes 2 to 6 reach this line; the others return early and keep the fourth byte.
  p[kSpare] = 0;  // the channel swaps
}

void WidenPixel16(uint16_t pixel, uint8_t out[4]) {
  // The low bits are filled with zeros, so a full 31 widens to 248, not 255. NarrowPixel16 drops
  // just those bits, so a pixel that is not transformed comes back exactly.
  out[kBlue] = static_cast<uint8_t>((pixel & 0x1F) << 3);
  out[kGreen] = static_cast<uint8_t>(((pixel >> 5) & 0x3F) << 2);
  out[kRed] = static_cast<uint8_t>(((pixel >> 11) & 0x1F) << 3);
  out[kSpare] = 0;
}

uint16_t NarrowPixel16(const uint8_t p[4]) {
  return static_cast<uint16_t>(((p[kRed] >> 3) << 11) | ((p[kGreen] >> 2) << 5) | (p[kBlue] >> 3));
}

void TransformBackgroundPixels(int code, const FaceBuffer& face) {
  if (face.bytes == nullptr) return;
  std::vector<unsigned char>& bytes = *face.bytes;
  uint8_t px[4];
  switch (face.bitsPerPixel) {
    case 16:
      // The bound leaves an odd last byte alone and lets an empty buffer fall through. The buffer
      // is walked as one run of pixels, without regard to rows.
      for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        WidenPixel16(static_cast<uint16_t>(bytes[i] | bytes[i + 1] << 8), px);
        TransformPixel(code, px);
        uint16_t v = NarrowPixel16(px);
        bytes[i] = static_cast<unsigned char>(v & 0xFF);
        bytes[i + 1] = static_cast<unsigned char>(v >> 8);
      }
      break;
    case 24:
      for (size_t i = 0; i + 2 < bytes.size(); i += 3) {
        px[0] = bytes[i], px[1] = bytes[i + 1], px[2] = bytes[i + 2], px[3] = 0;
        TransformPixel(code, px);
        std::copy(px, px + 3, bytes.begin() + static_cast<long>(i));
      }
      break;
    default:
      // Four-byte pixels are transformed in place, so a channel swap also clears the fourth byte
      // in the buffer.
      for (size_t i = 0; i + 3 < bytes.size(); i += 4) TransformPixel(code, &bytes[i]);
      break;
  }
}

void ApplyTintList(const std::vector<int>& codes, const FaceBuffer& face) {
  // Each code runs over the whole buffer before the next, and their order matters: {5, 14} first
  // rotates the channels and then doubles the new blue.
  for (int code : codes) TransformBackgroundPixels(code, face);
}

const ColorPanel& NovaColorPanel() {
  // Built on the first call and kept until the program ends, so the returned reference can be
  // held.
  static const ColorPanel panel = [] {
    ColorPanel p;
    p.templateId = 144;
    p.colorsGroup = 1246;
    p.previewFrame = 1143;
    p.allowPreview = 1141;
    const UINT rowStarts[6] = {1044, 1060, 1076, 1092, 1109, 1125};
    // Eight swatches to a row, with ids two apart. Swatch 10 is the third in the second row: 1060
    // + 2 * 2 = 1064. The rows are not evenly spaced, hence the table of starts.
    for (int i = 0; i < 48; ++i) p.swatches[static_cast<size_t>(i)] = rowStarts[i / 8] + 2 * static_cast<UINT>(i % 8);
    p.skins = {139, 158, 159, 160};
    p.faceWidth = 736;
    p.faceHeight = 376;
    p.sample = {500, 270};
    // Each pair is an index into skins and an index into tintLists, in the order of the swatches.
    // Moving or removing a tint list changes the colours that point past it.
    const int table[48][2] = {
        {3, 0},  {0, 0},  {1, 1},  {2, 0},  {3, 1},  {2, 1},  {0, 10}, {0, 6},  {0, 1},  {0, 2},  {0, 15}, {0, 3},
        {3, 2},  {3, 23}, {1, 23}, {1, 11}, {2, 6},  {2, 11}, {2, 10}, {2, 20}, {3, 18}, {1, 20}, {1, 19}, {1, 10},
        {1, 6},  {1, 15}, {2, 19}, {2, 3},  {2, 9},  {2, 16}, {2, 15}, {3, 13}, {3, 10}, {3, 11}, {1, 16}, {1, 2},
        {1, 8},  {1, 3},  {3, 6},  {2, 8},  {2, 2},  {2, 23}, {3, 8},  {3, 9},  {2, 18}, {3, 4},  {3, 16}, {3, 15},
    };
    for (int i = 0; i < 48; ++i) p.colors[static_cast<size_t>(i)] = {table[i][0], table[i][1]};
    // List 10 is empty on purpose of use: the colours that name it, such as {0, 10}, show their
    // skin untinted.
    p.tintLists = {{9, 10, 8}, {8},     {6},  {5, 14},    {12},    {3, 11}, {14},   {3, 9, 11},
                   {6, 14},    {3, 14}, {},   {2},        {6, 10, 11}, {2, 13}, {2, 10}, {3},
                   {5},        {2, 9, 10}, {6, 12}, {3, 12}, {1, 12}, {6, 9, 11}, {2, 9}, {4}};
    return p;
  }();
  return panel;
}
