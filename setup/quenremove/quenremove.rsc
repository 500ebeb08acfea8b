// The uninstaller's dialog, its About box and the system-menu entry's text.
include "resource.h"

string IDS_ABOUTBOX "&About quenalto..."

dialog IDD_QUENREMOVE_DIALOG 0 0 240 76 {
  caption "Quenalto Professional Audio UnInstall"
  style WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER
  font 8 "MS Sans Serif"
  ctext "" IDC_STATUS 10 14 220 24
  defpushbutton "OK" 1 95 52 50 14
  pushbutton "Cancel" 2 180 52 50 14
}

dialog IDD_ABOUTBOX 0 0 180 60 {
  caption "About QuenRemove"
  style WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER
  font 8 "MS Sans Serif"
  ltext "QuenRemove Version 1.0" 1001 12 12 150 10
  defpushbutton "OK" 1 65 38 50 14
}
