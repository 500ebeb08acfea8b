// The class library's start-up calls for programs that host controls or
// offer automation. This system's hosted controls are native windows, so
// there are no class factories to register.
#pragma once

#include "afxwin.h"

// Starts COM for the thread (OleInitialize); TRUE when it started, FALSE
// when it failed.
BOOL AFXAPI AfxOleInit();

class COleObjectFactory : public CCmdTarget {
 public:
  // The registry entries of the program's classes: none to write.
  static BOOL PASCAL UpdateRegistryAll(BOOL bRegister = TRUE) { return TRUE; }
  // The program's class factories: none to register.
  static BOOL PASCAL RegisterAll() { return TRUE; }
};

class COleTemplateServer : public COleObjectFactory {};
