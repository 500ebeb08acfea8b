// The demonstration program's resources: its frame's menu, accelerators and
// strings, the form of its view, a dialog of every control kind, and three
// property pages.
include "fuzz.h"

string IDR_MAINFRAME "Quen Demo Panel\n\nDemo\n\n\nDemo.Document\nDemo Document"
string 57344 "Quen Demo"
bitmap IDB_LOGO "fuzz.bmp"

menu IDR_MAINFRAME {
  popup "&File" {
    item "&Settings...\tCtrl+S" ID_SETTINGS
    item "Property &Sheet..." ID_SHEET
    separator
    item "E&xit" 57665
  }
  popup "&Options" {
    item "Always on &Top" ID_ONTOP
    item "&1: Add Card" ID_CARD1
    item "&Name Card 1" ID_NAMECARD
    item "Show &Message" ID_MESSAGE
  }
  popup "&Help" {
    item "&About...\tF1" 57664
  }
}

accelerators IDR_MAINFRAME {
  VK_F1 57664 virtkey
  "^S" ID_SETTINGS
}

dialog IDD_FORM 0 0 240 60 {
  style WS_CHILD
  font 8 "MS Sans Serif"
  ltext "Ticks: 0" IDC_TICKS 8 8 100 10
  ltext "Posts: 0" IDC_POSTS 8 22 100 10
  pushbutton "&Settings..." ID_SETTINGS 130 6 60 14
  pushbutton "Property &Sheet..." ID_SHEET 130 24 60 14
}

dialog IDD_CONTROLS 20 20 300 200 {
  caption "Controls"
  style WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME
  font 8 "MS Sans Serif"
  autocheckbox "Peak &Hold" IDC_CHECK 8 8 60 10 WS_TABSTOP
  autocheckbox "&Mute" IDC_PUSHLIKE 8 22 40 14 BS_PUSHLIKE | WS_TABSTOP
  groupbox "Rate" IDC_RATEGROUP 80 4 70 54
  autoradiobutton "&44.1 kHz" IDC_RADIO44 86 16 60 10 WS_GROUP | WS_TABSTOP
  autoradiobutton "4&8 kHz" IDC_RADIO48 86 28 60 10
  autoradiobutton "&96 kHz" IDC_RADIO96 86 40 60 10
  ltext "&Name:" IDC_NAMELABEL 8 44 30 8
  edittext IDC_NAME 8 54 64 12 WS_TABSTOP
  edittext IDC_READONLY 8 70 64 12 ES_READONLY | WS_TABSTOP
  listbox IDC_LIST 160 8 60 40 LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER | WS_TABSTOP { "Studio" "Live" "Archive" }
  combobox IDC_COMBO 230 8 62 70 CBS_DROPDOWNLIST | CBS_SORT | WS_TABSTOP { "Word Clock" "Analog" "S/PDIF" "ADAT" "Internal" }
  scrollbar IDC_SCROLL 282 30 10 50 SBS_VERT
  control "" IDC_SLIDER "msctls_trackbar32" TBS_HORZ | TBS_AUTOTICKS | WS_TABSTOP 8 90 140 16
  edittext IDC_BUDDY 160 90 30 12 WS_TABSTOP
  control "" IDC_SPIN "msctls_updown32" UDS_WRAP | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_AUTOBUDDY 190 90 10 12
  control "" IDC_TAB "SysTabControl32" WS_TABSTOP 8 112 180 50
  control "" IDC_SWATCH "Static" SS_ETCHEDFRAME | SS_NOTIFY 200 112 20 20
  bitmap IDB_LOGO IDC_LOGO 230 112 16 16
  control "" IDC_BMPBUTTON "Button" BS_BITMAP | WS_TABSTOP 260 112 24 24
  defpushbutton "OK" IDOK 186 178 50 14 WS_TABSTOP
  pushbutton "Cancel" IDCANCEL 242 178 50 14 WS_TABSTOP
}

dialog IDD_PAGE_GENERAL 0 0 212 120 {
  caption "General"
  style WS_CHILD | WS_CAPTION
  font 8 "MS Sans Serif"
  ltext "The general settings." IDC_PAGE_TEXT 8 8 150 10
  autocheckbox "Peak &Hold" IDC_CHECK 8 24 80 10 WS_TABSTOP
}

dialog IDD_PAGE_ROUTING 0 0 212 120 {
  caption "Routing"
  style WS_CHILD | WS_CAPTION
  font 8 "MS Sans Serif"
  ltext "The routing of the inputs." IDC_PAGE_TEXT 8 8 150 10
}

dialog IDD_PAGE_METERS 0 0 212 120 {
  caption "Meters"
  style WS_CHILD | WS_CAPTION
  font 8 "MS Sans Serif"
  ltext "The level meters." IDC_PAGE_TEXT 8 8 150 10
  control "" IDC_SLIDER "msctls_trackbar32" TBS_HORZ | WS_TABSTOP 8 24 120 16
}
