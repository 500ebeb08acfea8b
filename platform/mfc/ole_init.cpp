// AfxOleInit: COM for the thread.
#include <objbase.h>

#include "afxdisp.h"

BOOL AFXAPI AfxOleInit() { return SUCCEEDED(OleInitialize(nullptr)) ? TRUE : FALSE; }
