// Open devices and what every kind of device does the same way: counts,
// capabilities, open and close, header preparation, plain messages. The
// wave and MIDI calls are thin forms of these.
#pragma once

#include <windows.h>
#include <mmddk.h>

#include "drivers.h"
#include "text.h"

#include <algorithm>
#include <cstring>

namespace winmm {

UINT num_devs(Kind kind);

// Capabilities of device `id` (or of the device an open handle of the kind
// names) into `caps`: the driver fills a whole structure of `full` bytes and
// the caller gets at most `size` of them.
MMRESULT dev_caps(Kind kind, UINT_PTR id, void* caps, UINT size, UINT full);

// Opens device `id`; for wave devices `format` is the wave format. With
// WAVE_FORMAT_QUERY no handle is made and `out` may be null.
MMRESULT open(Kind kind, HANDLE* out, UINT id, const WAVEFORMATEX* format, DWORD_PTR callback, DWORD_PTR instance,
              DWORD flags);
MMRESULT close(Kind kind, HANDLE h);

// The driver's own preparation, or the default when it answers
// MMSYSERR_NOTSUPPORTED: the prepared flag set or cleared (a header still
// in the queue is not unprepared). `header_size` is the header's full size.
MMRESULT prepare(Kind kind, HANDLE h, void* header, UINT size, UINT header_size, bool unprepare);

// A message for an open device, with its instance word; headers and times
// are checked for null and size first when `min_size` is not 0.
MMRESULT send(Kind kind, HANDLE h, UINT msg, DWORD_PTR p1, DWORD_PTR p2);
MMRESULT send_sized(Kind kind, HANDLE h, UINT msg, const void* p1, UINT size, UINT min_size);

MMRESULT get_id(Kind kind, HANDLE h, UINT* id);

// The narrow form of a capabilities call: the driver's wide structure, its
// name made narrow and the fields every kind has copied, `copy_rest` copying
// the kind's own; the caller gets at most `size` bytes.
template <class Wide, class Narrow, class CopyRest>
MMRESULT narrow_caps(Kind kind, UINT_PTR id, Narrow* caps, UINT size, CopyRest copy_rest) {
  if (!caps) return MMSYSERR_INVALPARAM;
  Wide wide{};
  MMRESULT r = dev_caps(kind, id, &wide, sizeof wide, sizeof wide);
  if (r != MMSYSERR_NOERROR || size == 0) return r;
  Narrow narrow{};
  narrow.wMid = wide.wMid;
  narrow.wPid = wide.wPid;
  narrow.vDriverVersion = wide.vDriverVersion;
  narrow_copy(wide.szPname, MAXPNAMELEN, narrow.szPname, MAXPNAMELEN);
  copy_rest(wide, narrow);
  std::memcpy(caps, &narrow, std::min<size_t>(size, sizeof narrow));
  return MMSYSERR_NOERROR;
}

}  // namespace winmm
