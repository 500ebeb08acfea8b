// A program of the test machine that opens a wave-out device of the test
// driver with the driver's timer running (instance 0x71), writes one header
// and ends by returning from main with the device still open.
#include <windows.h>
#include <mmsystem.h>

#include <cstdio>

int main() {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 2;
  f.nSamplesPerSec = 44100;
  f.wBitsPerSample = 16;
  f.nBlockAlign = 4;
  f.nAvgBytesPerSec = 44100 * 4;
  HWAVEOUT out = nullptr;
  if (waveOutOpen(&out, 0, &f, 0, 0x71, CALLBACK_NULL) != MMSYSERR_NOERROR) return 2;
  static char data[64];
  WAVEHDR h{};
  h.lpData = data;
  h.dwBufferLength = sizeof data;
  if (waveOutPrepareHeader(out, &h, sizeof h) != MMSYSERR_NOERROR) return 3;
  if (waveOutWrite(out, &h, sizeof h) != MMSYSERR_NOERROR) return 4;
  std::printf("open\n");
  return 0;
}
