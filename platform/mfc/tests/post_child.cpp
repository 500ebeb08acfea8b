// A program of the class library that posts messages to a window of
// another process: post_child <hwnd> <message> <count> [<wParam>].
#include <cstdlib>
#include <string>

#include "afxwin.h"

class CPostApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    CCommandLineInfo info;
    std::string line = m_lpCmdLine;
    char* end = nullptr;
    auto hwnd = reinterpret_cast<HWND>(std::strtoul(line.c_str(), &end, 0));
    UINT message = static_cast<UINT>(std::strtoul(end, &end, 0));
    long count = std::strtol(end, &end, 0);
    WPARAM wParam = std::strtoul(end, &end, 0);
    for (long i = 0; i < count; ++i) PostMessageA(hwnd, message, wParam, i);
    return FALSE;  // nothing more to do: the program ends
  }
};

CPostApp theApp;
