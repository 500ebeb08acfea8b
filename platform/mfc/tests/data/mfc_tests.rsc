// The resources of the library's tests: a frame's menu and accelerators, a
// form view's template and a dialog.
define IDR_MAINFRAME 128
define IDD_FORM 101
define IDD_ABOUT 100
string IDR_MAINFRAME "Nova\n\nNova\n\n\nNova.Document\nNova Document"
string 57344 "Nova"
string 100 "OLE initialization failed.  Make sure that the OLE libraries are the correct version."
menu IDR_MAINFRAME {
  popup "&File" {
    item "E&xit" 57665
  }
  popup "&Options" {
    item "Always on &Top" 32781
  }
  popup "&Help" {
    item "&About..." 57664
  }
}
accelerators IDR_MAINFRAME {
  VK_F1 57664 virtkey
}
dialog IDD_FORM 0 0 200 100 {
  style WS_CHILD
  font 8 "MS Sans Serif"
  edittext 1005 10 10 60 12
  pushbutton "Apply" 2002 10 30 50 14
}
dialog 102 0 0 200 100 {
  style WS_CHILD
  font 8 "MS Sans Serif"
}
dialog IDD_ABOUT 0 0 174 151 {
  caption "    About Nova"
  style WS_POPUP | WS_SYSMENU | DS_MODALFRAME
  font 8 "MS Sans Serif"
  ltext "Vireo Nova A " 1075 10 10 100 8
  defpushbutton "OK" IDOK 118 130 50 14
}
