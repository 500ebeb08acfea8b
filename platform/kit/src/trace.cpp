/*
 * Gathers text piece by piece in line_ and passes it to DbgPrint with the channel prefix once a
 * newline arrives, so several << calls can form one log line. The destructor sends out an
 * unfinished rest.
 */
#include "kit/trace.h"

#include <cstdarg>
#include <cstdio>

namespace kit {

Trace::Trace(const char* channel, TraceLevel level) : channel_(channel ? channel : ""), level_(level) {}

Trace::~Trace() {
  if (!line_.empty()) append("\n");
}

void Trace::append(const char* text) {
  std::lock_guard lock(mutex_);
  for (const char* p = text; *p; ++p) {
    if (*p != '\n') {
      line_ += *p;
      continue;
    }
    DbgPrint("[%s] %s", channel_.c_str(), line_.c_str());
    line_.clear();
  }
}

void Trace::Print(TraceLevel level, const char* format, ...) {
  if (level > level_ || !format) return;
  char buf[1024];
  va_list args;
  va_start(args, format);
  // Text beyond 1023 characters is cut off, including a newline at its end.
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  append(buf);
}

Trace& Trace::operator<<(const char* text) {
  if (text) append(text);
  return *this;
}

Trace& Trace::operator<<(ULONG value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%lu", static_cast<unsigned long>(value));
  append(buf);
  return *this;
}

}  // namespace kit
