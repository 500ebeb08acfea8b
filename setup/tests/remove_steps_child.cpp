// A process of the test machine that runs two of the uninstaller's steps,
// removing the service keys and entering the run-once helper, and prints
// whether each succeeded (1) or not (0).
#include <windows.h>

#include <cstdio>

#include "remove_steps.h"
#include "run_once.h"

int main() {
  const bool removed = RemoveServiceKeys();
  const bool entered = SetRunOnceEntry("C:\\WINDOWS\\quenrunonce.exe");
  std::printf("%d %d\n", removed ? 1 : 0, entered ? 1 : 0);
  return 0;
}
