// What a demonstration program does, told as "panel: " lines of the
// machine's debug log, which its tests read.
#pragma once

#include <cstdarg>
#include <cstdio>

#include "panel_app.h"

inline void panel_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void panel_log(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  OutputDebugStringA((CString("panel: ") + text).GetString());
}
