// Linked into a test kernel host with the linker's --wrap=IoGetDmaAdapter:
// the second card to ask gets no DMA adapter, as if the bus had none left,
// so its buffers are never ready.
#include <wdm.h>

extern "C" PDMA_ADAPTER __real_IoGetDmaAdapter(PDEVICE_OBJECT pdo, PDEVICE_DESCRIPTION description, PULONG registers);

extern "C" PDMA_ADAPTER __wrap_IoGetDmaAdapter(PDEVICE_OBJECT pdo, PDEVICE_DESCRIPTION description, PULONG registers) {
  static int calls = 0;
  if (++calls == 2) return nullptr;
  return __real_IoGetDmaAdapter(pdo, description, registers);
}
