// The frame fitting, face mapping, read-out and settings helpers every
// panel's main view uses.
#include "face_host.h"

#include <cstdio>

namespace face {

bool FitClient(CView* view, int width, int height, int attempts) {
  CFrameWnd* frame = view->GetParentFrame();
  auto fits = [&] {
    CRect client;
    view->GetClientRect(&client);
    return client.Width() == width && client.Height() == height;
  };
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    if (fits()) return true;
    int borderX = GetSystemMetrics(SM_CXDLGFRAME) + GetSystemMetrics(SM_CXEDGE);
    int borderY = GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYEDGE);
    int w = width + 2 * borderX;
    int h = height + 1 + GetSystemMetrics(SM_CYCAPTION) + attempt * (GetSystemMetrics(SM_CYMENU) - 1) + 2 * borderY;
    frame->SetWindowPos(nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    frame->RecalcLayout();
  }
  return fits();
}

void MapFace(CWnd* view, CDC* dc, int width, int height, CFont* font) {
  CRect client;
  view->GetClientRect(&client);
  dc->SetMapMode(MM_ANISOTROPIC);
  dc->SetWindowExt(width, height);
  dc->SetViewportExt(client.Width(), client.Height());
  dc->SetBkMode(TRANSPARENT);
  if (font != nullptr && font->GetSafeHandle() != nullptr) dc->SelectObject(font);
}

void ShowReadout(CReadout& readout, const ReadoutText& text) {
  if (text.textOnly) {
    readout.SetText(1, text.text.c_str());
    return;
  }
  readout.SetFormat(text.format.c_str());
  readout.SetValue(text.value);
  if (text.text.empty())
    readout.ShowNumber();
  else
    readout.SetText(2, text.text.c_str());
}

HKEY OpenCardSettings(int card) {
  char path[96];
  std::snprintf(path, sizeof path, "SOFTWARE\\Quenalto\\Cards\\card %d\\Parameters\\", card);
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return nullptr;
  return key;
}

DWORD ReadSetting(HKEY key, const char* name, DWORD fallback) {
  if (key == nullptr) return fallback;
  DWORD value = 0, type = 0, size = sizeof value;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof value)
    return fallback;
  return value;
}

void WriteSetting(HKEY key, const char* name, DWORD value) {
  if (key != nullptr) RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

DWORD BackgroundColour(HKEY key) {
  DWORD colour = ReadSetting(key, "BkgColor", 10);
  if (colour > 47) {
    colour = 10;
    WriteSetting(key, "BkgColor", colour);
  }
  return colour;
}

int SkinOfColour(DWORD colour) { return colour == 23 ? 1 : colour == 18 ? 2 : colour == 32 ? 3 : 0; }

}  // namespace face
