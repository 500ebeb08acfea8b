// The class library for windows programs: windows and their message maps,
// the application, documents, views and frames, dialogs, the standard
// controls, menus and drawing.
#pragma once

#include "afx.h"
#include "afx_win32.h"
#include "afx_types.h"
#include "afx_cmdtarget.h"
#include "afx_wnd.h"
#include "afx_gdi.h"
#include "afx_menu.h"
#include "afx_app.h"
#include "afx_docview.h"
#include "afx_dialog.h"
#include "afx_controls.h"
#include "afxmsg_.h"
