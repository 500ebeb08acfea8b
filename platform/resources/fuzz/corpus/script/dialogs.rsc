// The resources of the user32 tests' own program: a dialog, a menu and accelerators.
define IDD_ABOUT 100
define IDM_MAIN 128
dialog IDD_ABOUT 0 0 174 151 {
  caption "    About Nova"
  style WS_POPUP | WS_SYSMENU | DS_MODALFRAME
  font 8 "MS Sans Serif"
  ltext "Vireo Nova A " 1075 10 10 100 8
  combobox 1015 10 30 80 60 CBS_DROPDOWNLIST { "Analog" "ADAT" }
  defpushbutton "OK" IDOK 118 130 50 14
}
menu IDM_MAIN {
  popup "&File" {
    item "&Export Presets..." 32786
    separator
    item "E&xit" 57665
  }
  popup "&Card select" {
    item "&1: Add Card" 32772 grayed
  }
}
accelerators IDM_MAIN {
  VK_F1 57664 virtkey
}
