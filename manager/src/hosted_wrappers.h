// The wrappers of the hosted controls the pages bind with DDX_Control: a
// dial (CctDial, and CctDial1 for the pan dials, of the same class id), a
// text read-out (CctText) and a bar indicator (CHindic).
#pragma once

#include <afxdisp.h>

class CctDial : public CWnd {
 public:
  short GetValue() const {
    short v = 0;
    GetProperty(8, VT_I2, &v);
    return v;
  }
  void SetValue(short v) { SetProperty(8, VT_I2, v); }
  void SetColor(long c) { SetProperty(13, VT_I4, c); }
};

class CctDial1 : public CctDial {
 public:
  short GetPanValue() const {
    short v = 0;
    GetProperty(16, VT_I2, &v);
    return v;
  }
  void SetPanValue(short v) { SetProperty(16, VT_I2, v); }
};

class CctText : public CWnd {
 public:
  void SetCaption(LPCSTR text) { SetProperty(DISPID_CAPTION, VT_BSTR, text); }
  void SetBackColor(long c) { SetProperty(1, VT_I4, c); }
  void SetTextColor(long c) { SetProperty(2, VT_I4, c); }
};

class CHindic : public CWnd {
 public:
  void SetValue(short v) { SetProperty(13, VT_I2, v); }
  void SetMax(short v) { SetProperty(14, VT_I2, v); }
  void SetMin(short v) { SetProperty(15, VT_I2, v); }
};
