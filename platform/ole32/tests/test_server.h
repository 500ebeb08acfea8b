// The class and interface of the COM tests' server.
#pragma once

#include <objbase.h>

// {6B1F0C2E-8A57-4C1D-9E3B-2D4F5A6B7C80}
inline constexpr CLSID CLSID_TestCounter = {0x6B1F0C2E, 0x8A57, 0x4C1D, {0x9E, 0x3B, 0x2D, 0x4F, 0x5A, 0x6B, 0x7C, 0x80}};
// {6B1F0C2F-8A57-4C1D-9E3B-2D4F5A6B7C80}
inline constexpr IID IID_ITestCounter = {0x6B1F0C2F, 0x8A57, 0x4C1D, {0x9E, 0x3B, 0x2D, 0x4F, 0x5A, 0x6B, 0x7C, 0x80}};

struct ITestCounter : IUnknown {
  // 1, 2, 3, ... for each object.
  STDMETHOD_(LONG, Next)() PURE;
};
