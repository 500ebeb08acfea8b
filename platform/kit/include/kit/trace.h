// A driver's trace channel: text goes, one line at a time, into the machine's
// kernel log as "[channel] text". Text is collected until a newline, so a
// line may be built from several calls.
#pragma once

#include <wdm.h>

#include <mutex>
#include <string>

#include "pool_object.h"

namespace kit {

enum TraceLevel { TraceAlways, TraceError, TraceWarning, TraceInfo, TraceVerbose };

class Trace : public PoolObject {
 public:
  // Messages above `level` are dropped.
  explicit Trace(const char* channel, TraceLevel level = TraceInfo);
  ~Trace();

  void Print(TraceLevel level, const char* format, ...) __attribute__((format(printf, 3, 4)));
  Trace& operator<<(const char* text);
  Trace& operator<<(ULONG value);
  void SetLevel(TraceLevel level) { level_ = level; }

 private:
  void append(const char* text);
  std::string channel_;
  TraceLevel level_;
  std::mutex mutex_;
  std::string line_;
};

}  // namespace kit
