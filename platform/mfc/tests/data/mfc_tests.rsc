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
// A page hosting controls by class id, with their initial properties.
dialog 110 0 0 200 100 {
  style WS_POPUP | WS_CAPTION
  caption "Hosting"
  font 8 "MS Sans Serif"
  control "" 1131 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 10 10 30 30 { "17=0" "18=255" "8=239" }
  control "" 2051 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 50 10 20 20 { "8=50" "13=0xFFFFFF" }
  control "" 1138 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 10 50 40 10 { "-518=-INF" }
  control "" 2060 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 60 50 8 40 { "14=100" "15=0" }
}
