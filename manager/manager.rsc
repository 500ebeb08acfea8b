// The card manager's resources: its texts, the sheet's icon and the pages' templates.
// Hosted controls are named by class id, with their initial properties.
icon 205 "@MANAGER_ART_DIR@/manager.ico"
bitmap 165 "@MANAGER_ART_DIR@/picture.bmp"
bitmap 137 "@MANAGER_ART_DIR@/tdif.bmp"
bitmap 138 "@MANAGER_ART_DIR@/optical.bmp"
bitmap 139 "@MANAGER_ART_DIR@/jack.bmp"
bitmap 157 "@MANAGER_ART_DIR@/logo_alto.bmp"
bitmap 183 "@MANAGER_ART_DIR@/logo_mira.bmp"
bitmap 192 "@MANAGER_ART_DIR@/optical_absent.bmp"
bitmap 194 "@MANAGER_ART_DIR@/coaxial_absent.bmp"
bitmap 196 "@MANAGER_ART_DIR@/adat.bmp"
bitmap 197 "@MANAGER_ART_DIR@/adat_absent.bmp"
string 100 "OLE initialization failed.  Make sure that the OLE libraries are the correct version."
string 57664 "7.04"
string 62000 "Analog 1 In"
string 62001 "Analog 2 In"
string 62002 "Analog 3 In"
string 62003 "Analog 4 In"
string 62004 "Analog 5 In"
string 62005 "Analog 6 In"
string 62006 "Analog 7 In"
string 62007 "Analog 8 In"
string 62008 "S/PDIF 9 In"
string 62009 "S/PDIF 10 In"
string 62010 "Ch 1 Playback"
string 62011 "Ch 2 Playback"
string 62012 "Ch 3 Playback"
string 62013 "Ch 4 Playback"
string 62014 "Ch 5 Playback"
string 62015 "Ch 6 Playback"
string 62016 "Ch 7 Playback"
string 62017 "Ch 8 Playback"
string 62018 "Ch 9 Playback"
string 62019 "Ch 10 Playback"
string 62020 "Monitor L"
string 62021 "Monitor R"
string 62022 "Tone"
string 62023 "Silence"
string 62100 "Analog 1,2 In"
string 62101 "Analog 3,4 In"
string 62102 "Analog 5,6 In"
string 62103 "Analog 7,8 In"
string 62104 "S/PDIF 9,10 In"
string 62105 "Ch 1,2 Playback"
string 62106 "Ch 3,4 Playback"
string 62107 "Ch 5,6 Playback"
string 62108 "Ch 7,8 Playback"
string 62109 "Ch 9,10 Playback"
string 62110 "Monitor"
string 62111 "Tone"
string 62112 "Silence"
string 62200 "S/PDIF"
string 62201 "Internal 48kHz"
string 62202 "Internal 44.1kHz"
string 62203 "Internal 32kHz"
string 62204 "Word Clock"
string 62205 "ADAT"
string 62441 "Quen Interface  cable is either disconnected or is not working properly.\r\n\nPlease shut down Windows, turn off your PC and check the cable connections\r\nwith the Quen  card interface. Then reboot the PC.\r\nIf the problem persists please contact Quenalto Technical support.\r\n\nWARNING!!\r\nNever connect or disconnect the interface cable when the PC is powered up\r\n\nor your Quen device  may get damaged."
string 62447 "     Idle"
string 62519 "Not present"
string 62520 "Present"
string 62521 "POINTER OVERFLOW ERRORS"
string 62522 "AIOB OVERFLOW ERRORS"
string 62545 "Quen Alto Control Panel"
string 62546 "Quen Mira Control Panel"
string 62547 "Quen Alto+ Control Panel"
string 62548 "Quen Sola Control Panel"
string 62549 "Vireo Duo Control Panel"
dialog 142 0 0 520 284 {
  style WS_CHILD
  caption "Hardware"
  font 8 "MS Sans Serif"
  groupbox "Input Monitoring" -1 4 4 300 232
  ctext "Enable" -1 172 14 28 8
  ctext "Pan" -1 200 14 16 8
  ctext "Volume" -1 218 14 82 8
  bitmap 139 2151 10 24 12 12
  ltext "Analog 1" 2077 26 26 34 8
  control "" 2062 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 62 26 96 8 { "15=0" "14=100" }
  control "" 2001 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 160 25 18 10
  autocheckbox "" 1049 184 25 10 10
  control "" 2051 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 198 21 18 18 { "17=0" "18=100" "16=50" "13=0xFFFFFF" }
  control "" 1102 "msctls_trackbar32" TBS_NOTICKS | WS_TABSTOP 218 23 82 14
  bitmap 139 2152 10 46 12 12
  ltext "Analog 2" 2078 26 48 34 8
  control "" 2063 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 62 48 96 8 { "15=0" "14=100" }
  control "" 2002 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 160 47 18 10
  autocheckbox "" 1050 184 47 10 10
  control "" 2052 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 198 43 18 18 { "17=0" "18=100" "16=50" "13=0xFFFFFF" }
  control "" 1103 "msctls_trackbar32" TBS_NOTICKS | WS_TABSTOP 218 45 82 14
  bitmap 139 2153 10 68 12 12
  ltext "Analog 3" 2079 26 70 34 8
  control "" 2064 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 62 70 96 8 { "15=0" "14=100" }
  control "" 2003 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 160 69 18 10
  autocheckbox "" 1051 184 69 10 10
  control "" 2053 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 198 65 18 18 { "17=0" "18=100" "16=50" "13=0xFFFFFF" }
  control "" 1104 "msctls_trackbar32" TBS_NOTICKS | WS_TABSTOP 218 67 82 14
  bitmap 139 2154 10 90 12 12
  ltext "Analog 4" 2080 26 92 34 8
  control "" 2065 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 62 92 96 8 { "15=0" "14=100" }
  control "" 2004 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 160 91 18 10
  autocheckbox "" 1052 184 91 10 10
  control "" 2054 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 198 87 18 18 { "17=0" "18=100" "16=50" "13=0xFFFFFF" }
  control "" 1107 "msctls_trackbar32" TBS_NOTICKS | WS_TABSTOP 218 89 82 14
  bitmap 139 2155 10 112 12 12
  ltext "Analog 5" 2081 26 114 34 8
  control "" 2066 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 62 114 96 8 { "15=0" "14=100" }
  control "" 2005 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 160 113 18 10
  autocheckbox "" 1053 184 113 10 10
  control "" 2055 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 198 109 18 18 { "17=0" "18=100" "16=50" "13=0xFFFFFF" }
  control "" 1108 "msctls_trackbar32" TBS_NOTICKS | WS_TABSTOP 218 111 82 14
  bitmap 139 2156 10 134 12 12
  ltext "Analog 6" 2082 26 136 34 8
  control "" 2067 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 62 136 96 8 { "15=0" "14=100" }
  control "" 2006 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 160 135 18 10
  autocheckbox "" 1054 184 135 10 10
  control "" 2056 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 198 131 18 18 { "17=0" "18=100" "16=50" "13=0xFFFFFF" }
  control "" 1109 "msctls_trackbar32" TBS_NOTICKS | WS_TABSTOP 218 133 82 14
  bitmap 139 2157 10 156 12 12
  ltext "Analog 7" 2083 26 158 34 8
  control "" 2068 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 62 158 96 8 { "15=0" "14=100" }
  control "" 2007 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 160 157 18 10
  autocheckbox "" 1055 184 157 10 10
  control "" 2057 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 198 153 18 18 { "17=0" "18=100" "16=50" "13=0xFFFFFF" }
  control "" 1110 "msctls_trackbar32" TBS_NOTICKS | WS_TABSTOP 218 155 82 14
  bitmap 139 2158 10 178 12 12
  ltext "Analog 8" 2084 26 180 34 8
  control "" 2069 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 62 180 96 8 { "15=0" "14=100" }
  control "" 2008 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 160 179 18 10
  autocheckbox "" 1056 184 179 10 10
  control "" 2058 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 198 175 18 18 { "17=0" "18=100" "16=50" "13=0xFFFFFF" }
  control "" 1111 "msctls_trackbar32" TBS_NOTICKS | WS_TABSTOP 218 177 82 14
  ltext "S/PDIF 9,10" -1 26 210 50 8
  control "" 1013 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 92 209 66 10
  autocheckbox "" 1057 184 209 10 10
  control "" 2059 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 198 205 18 18 { "17=0" "18=100" "16=50" "13=0xFFFFFF" }
  control "" 1112 "msctls_trackbar32" TBS_NOTICKS | WS_TABSTOP 218 207 82 14
  ctext "50" -1 67 222 8 8
  ctext "30" -1 77 222 8 8
  ctext "20" -1 86 222 8 8
  ctext "10" -1 96 222 8 8
  ctext "7" -1 106 222 8 8
  ctext "5" -1 115 222 8 8
  ctext "3" -1 125 222 8 8
  ctext "2" -1 134 222 8 8
  ctext "1" -1 144 222 8 8
  ctext "0" -1 154 222 8 8
  groupbox "Output Routing" -1 308 4 208 90
  ltext "Analog 1" -1 312 18 32 8
  combobox 1115 346 16 64 200 CBS_DROPDOWNLIST
  ltext "Analog 2" -1 414 18 32 8
  combobox 1116 448 16 64 200 CBS_DROPDOWNLIST
  ltext "Analog 3" -1 312 33 32 8
  combobox 1117 346 31 64 200 CBS_DROPDOWNLIST
  ltext "Analog 4" -1 414 33 32 8
  combobox 1118 448 31 64 200 CBS_DROPDOWNLIST
  ltext "Analog 5" -1 312 48 32 8
  combobox 1119 346 46 64 200 CBS_DROPDOWNLIST
  ltext "Analog 6" -1 414 48 32 8
  combobox 1120 448 46 64 200 CBS_DROPDOWNLIST
  ltext "Analog 7" -1 312 63 32 8
  combobox 1021 346 61 64 200 CBS_DROPDOWNLIST
  ltext "Analog 8" -1 414 63 32 8
  combobox 1022 448 61 64 200 CBS_DROPDOWNLIST
  ltext "S/PDIF 9,10" -1 312 78 40 8
  combobox 1023 356 76 90 120 CBS_DROPDOWNLIST
  groupbox "Meter Selection" -1 308 98 100 182
  combobox 1122 312 110 92 120 CBS_DROPDOWNLIST
  ctext "L" -1 334 128 12 8
  ctext "R" -1 354 128 12 8
  control "" 2060 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 334 138 12 96 { "15=0" "14=100" }
  control "" 2061 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 354 138 12 96 { "15=0" "14=100" }
  control "" 1138 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 326 238 26 10 { "-518=-INF" }
  control "" 1139 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 354 238 26 10 { "-518=-INF" }
  autocheckbox "Peak Hold" 1125 312 252 44 14 BS_PUSHLIKE
  pushbutton "Peak Reset" 1167 360 252 44 14
  groupbox "Monitor Bus" -1 412 98 104 84
  control "" 1131 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 418 110 40 40 { "17=0" "18=255" "8=239" }
  ctext "Master" -1 418 152 40 8
  autocheckbox "Mute" 1129 464 112 46 10
  pushbutton "Mono" 2070 464 128 46 14
  autocheckbox "Monophonize" 1130 464 146 50 10
  groupbox "Sync Selection" -1 412 186 104 94
  combobox 1121 416 198 96 80 CBS_DROPDOWNLIST
  ltext "Measured Sampling Rate" -1 416 220 96 8
  edittext 1124 416 232 70 12 ES_READONLY
  bitmap 157 -1 174 242 128 38
}
dialog 184 0 0 520 284 {
  style WS_CHILD
  caption " Hardware"
  font 8 "MS Sans Serif"
  groupbox "Input Monitoring" -1 4 4 300 232
  ctext "Enable" -1 172 14 28 8
  ctext "Pan" -1 200 14 16 8
  ctext "Volume" -1 218 14 82 8
  bitmap 139 2151 10 24 12 12
  ltext "Analog 1" 2077 26 26 34 8
  control "" 2062 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 62 26 96 8 { "15=0" "14=100" }
  control "" 2001 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 160 25 18 10
  autocheckbox "" 1049 184 25 10 10
  control "" 2051 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 198 21 18 18 { "17=0" "18=100" "16=50" "13=0xFFFFFF" }
  control "" 1102 "msctls_trackbar32" TBS_NOTICKS | WS_TABSTOP 218 23 82 14
  bitmap 139 2152 10 46 12 12
  ltext "Analog 2" 2078 26 48 34 8
  control "" 2063 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 62 48 96 8 { "15=0" "14=100" }
  control "" 2002 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 160 47 18 10
  autocheckbox "" 1050 184 47 10 10
  control "" 2052 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 198 43 18 18 { "17=0" "18=100" "16=50" "13=0xFFFFFF" }
  control "" 1103 "msctls_trackbar32" TBS_NOTICKS | WS_TABSTOP 218 45 82 14
  bitmap 139 2153 10 68 12 12
  ltext "Analog 3" 2079 26 70 34 8
  control "" 2064 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 62 70 96 8 { "15=0" "14=100" }
  control "" 2003 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 160 69 18 10
  autocheckbox "" 1051 184 69 10 10
  control "" 2053 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 198 65 18 18 { "17=0" "18=100" "16=50" "13=0xFFFFFF" }
  control "" 1104 "msctls_trackbar32" TBS_NOTICKS | WS_TABSTOP 218 67 82 14
  bitmap 139 2154 10 90 12 12
  ltext "Analog 4" 2080 26 92 34 8
  control "" 2065 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 62 92 96 8 { "15=0" "14=100" }
  control "" 2004 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 160 91 18 10
  autocheckbox "" 1052 184 91 10 10
  control "" 2054 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 198 87 18 18 { "17=0" "18=100" "16=50" "13=0xFFFFFF" }
  control "" 1107 "msctls_trackbar32" TBS_NOTICKS | WS_TABSTOP 218 89 82 14
  bitmap 139 2155 10 112 12 12
  ltext "Analog 5" 2081 26 114 34 8
  control "" 2066 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 62 114 96 8 { "15=0" "14=100" }
  control "" 2005 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 160 113 18 10
  autocheckbox "" 1053 184 113 10 10
  control "" 2055 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 198 109 18 18 { "17=0" "18=100" "16=50" "13=0xFFFFFF" }
  control "" 1108 "msctls_trackbar32" TBS_NOTICKS | WS_TABSTOP 218 111 82 14
  bitmap 139 2156 10 134 12 12
  ltext "Analog 6" 2082 26 136 34 8
  control "" 2067 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 62 136 96 8 { "15=0" "14=100" }
  control "" 2006 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 160 135 18 10
  autocheckbox "" 1054 184 135 10 10
  control "" 2056 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 198 131 18 18 { "17=0" "18=100" "16=50" "13=0xFFFFFF" }
  control "" 1109 "msctls_trackbar32" TBS_NOTICKS | WS_TABSTOP 218 133 82 14
  bitmap 139 2157 10 156 12 12
  ltext "Analog 7" 2083 26 158 34 8
  control "" 2068 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 62 158 96 8 { "15=0" "14=100" }
  control "" 2007 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 160 157 18 10
  autocheckbox "" 1055 184 157 10 10
  control "" 2057 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 198 153 18 18 { "17=0" "18=100" "16=50" "13=0xFFFFFF" }
  control "" 1110 "msctls_trackbar32" TBS_NOTICKS | WS_TABSTOP 218 155 82 14
  bitmap 139 2158 10 178 12 12
  ltext "Analog 8" 2084 26 180 34 8
  control "" 2069 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 62 180 96 8 { "15=0" "14=100" }
  control "" 2008 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 160 179 18 10
  autocheckbox "" 1056 184 179 10 10
  control "" 2058 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 198 175 18 18 { "17=0" "18=100" "16=50" "13=0xFFFFFF" }
  control "" 1111 "msctls_trackbar32" TBS_NOTICKS | WS_TABSTOP 218 177 82 14
  bitmap 205 2134 10 208 12 12
  bitmap 192 2137 10 208 12 12
  bitmap 138 2138 10 208 12 12
  bitmap 194 2139 10 208 12 12
  combobox 1015 26 208 62 40 CBS_DROPDOWNLIST { "S/PDIF 9,10" "Toslink 9,10" }
  bitmap 196 2159 6 20 20 178
  bitmap 197 2160 6 20 20 178
  control "" 1013 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 92 209 66 10
  autocheckbox "" 1057 184 209 10 10
  control "" 2059 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 198 205 18 18 { "17=0" "18=100" "16=50" "13=0xFFFFFF" }
  control "" 1112 "msctls_trackbar32" TBS_NOTICKS | WS_TABSTOP 218 207 82 14
  ctext "50" -1 67 222 8 8
  ctext "30" -1 77 222 8 8
  ctext "20" -1 86 222 8 8
  ctext "10" -1 96 222 8 8
  ctext "7" -1 106 222 8 8
  ctext "5" -1 115 222 8 8
  ctext "3" -1 125 222 8 8
  ctext "2" -1 134 222 8 8
  ctext "1" -1 144 222 8 8
  ctext "0" -1 154 222 8 8
  groupbox "Output Routing" -1 308 4 208 90
  ltext "Analog 1" -1 312 18 32 8
  combobox 1115 346 16 64 200 CBS_DROPDOWNLIST
  ltext "Analog 2" -1 414 18 32 8
  combobox 1116 448 16 64 200 CBS_DROPDOWNLIST
  ltext "Analog 3" -1 312 33 32 8
  combobox 1117 346 31 64 200 CBS_DROPDOWNLIST
  ltext "Analog 4" -1 414 33 32 8
  combobox 1118 448 31 64 200 CBS_DROPDOWNLIST
  ltext "Analog 5" -1 312 48 32 8
  combobox 1119 346 46 64 200 CBS_DROPDOWNLIST
  ltext "Analog 6" -1 414 48 32 8
  combobox 1120 448 46 64 200 CBS_DROPDOWNLIST
  ltext "Analog 7" -1 312 63 32 8
  combobox 1021 346 61 64 200 CBS_DROPDOWNLIST
  ltext "Analog 8" -1 414 63 32 8
  combobox 1022 448 61 64 200 CBS_DROPDOWNLIST
  ltext "S/PDIF 9,10" -1 312 78 40 8
  combobox 1023 356 76 90 120 CBS_DROPDOWNLIST
  groupbox "Meter Selection" -1 308 98 100 182
  combobox 1122 312 110 92 120 CBS_DROPDOWNLIST
  ctext "L" -1 334 128 12 8
  ctext "R" -1 354 128 12 8
  control "" 2060 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 334 138 12 96 { "15=0" "14=100" }
  control "" 2061 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 354 138 12 96 { "15=0" "14=100" }
  control "" 1138 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 326 238 26 10 { "-518=-INF" }
  control "" 1139 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 354 238 26 10 { "-518=-INF" }
  autocheckbox "Peak Hold" 1125 312 252 44 14 BS_PUSHLIKE
  pushbutton "Peak Reset" 1167 360 252 44 14
  groupbox "Monitor Bus" -1 412 98 104 84
  control "" 1131 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 418 110 40 40 { "17=0" "18=255" "8=239" }
  ctext "Master" -1 418 152 40 8
  autocheckbox "Mute" 1129 464 112 46 10
  pushbutton "Mono" 2070 464 128 46 14
  autocheckbox "Monophonize" 1130 464 146 50 10
  groupbox "Sync Selection" -1 412 186 104 94
  combobox 1121 416 198 96 80 CBS_DROPDOWNLIST
  ltext "Measured Sampling Rate" -1 416 220 96 8
  edittext 1124 416 232 70 12 ES_READONLY
  groupbox "Inputs" -1 4 240 148 40
  autoradiobutton "Analog" 2085 12 256 60 10 WS_GROUP | WS_TABSTOP
  autoradiobutton "ADAT" 2086 80 256 60 10
  groupbox "Optical Output" -1 156 240 148 40
  autoradiobutton "Toslink" 2089 164 256 60 10 WS_GROUP | WS_TABSTOP
  autoradiobutton "ADAT" 2088 232 256 60 10
}
dialog 170 0 0 520 284 {
  style WS_CHILD
  caption "Hardware"
  font 8 "MS Sans Serif"
  groupbox "Input Meters" -1 4 4 300 232
  bitmap 137 -1 10 20 20 178
  ltext "Input 1" -1 34 26 30 8
  control "" 2062 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 66 26 180 8 { "15=0" "14=100" }
  control "" 2001 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 252 25 24 10
  ltext "Input 2" -1 34 48 30 8
  control "" 2063 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 66 48 180 8 { "15=0" "14=100" }
  control "" 2002 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 252 47 24 10
  ltext "Input 3" -1 34 70 30 8
  control "" 2064 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 66 70 180 8 { "15=0" "14=100" }
  control "" 2003 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 252 69 24 10
  ltext "Input 4" -1 34 92 30 8
  control "" 2065 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 66 92 180 8 { "15=0" "14=100" }
  control "" 2004 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 252 91 24 10
  ltext "Input 5" -1 34 114 30 8
  control "" 2066 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 66 114 180 8 { "15=0" "14=100" }
  control "" 2005 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 252 113 24 10
  ltext "Input 6" -1 34 136 30 8
  control "" 2067 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 66 136 180 8 { "15=0" "14=100" }
  control "" 2006 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 252 135 24 10
  ltext "Input 7" -1 34 158 30 8
  control "" 2068 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 66 158 180 8 { "15=0" "14=100" }
  control "" 2007 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 252 157 24 10
  ltext "Input 8" -1 34 180 30 8
  control "" 2069 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 66 180 180 8 { "15=0" "14=100" }
  control "" 2008 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 252 179 24 10
  ctext "50" -1 80 204 8 8
  ctext "30" -1 98 204 8 8
  ctext "20" -1 116 204 8 8
  ctext "10" -1 134 204 8 8
  ctext "7" -1 152 204 8 8
  ctext "5" -1 170 204 8 8
  ctext "3" -1 188 204 8 8
  ctext "2" -1 206 204 8 8
  ctext "1" -1 224 204 8 8
  ctext "0" -1 242 204 8 8
  groupbox "Meter Selection" 2090 308 98 100 182
  combobox 1122 312 110 92 120 CBS_DROPDOWNLIST
  control "" 2060 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 334 138 12 96 { "15=0" "14=100" }
  control "" 2061 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 354 138 12 96 { "15=0" "14=100" }
  control "" 1138 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 326 238 26 10 { "-518=-INF" }
  control "" 1139 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 354 238 26 10 { "-518=-INF" }
  autocheckbox "Peak Hold" 1125 312 252 44 14 BS_PUSHLIKE
  pushbutton "Peak Reset" 1167 360 252 44 14
  groupbox "Sync Status" -1 308 4 208 40
  ltext "Measured Sampling Rate" -1 314 20 96 8
  edittext 1124 414 18 70 12 ES_READONLY
  groupbox "TDIF Channel Status" -1 308 48 208 46
  ltext "Emphasis" -1 314 62 96 8
  edittext 1126 414 60 70 12 ES_READONLY
  ltext "Format Sample Rate" -1 314 78 96 8
  edittext 1127 414 76 70 12 ES_READONLY
  bitmap 183 2050 412 240 104 40
}
dialog 141 0 0 400 250 {
  style WS_CHILD
  caption "Software"
  font 8 "MS Sans Serif"
  groupbox "Recording Devices Routing" -1 6 4 198 92
  ctext "Source" -1 64 14 72 8
  ctext "Status" -1 138 14 62 8
  groupbox "Playback Devices Monitoring" -1 206 4 188 92
  ctext "Status" -1 210 14 62 8
  ctext "Enable" -1 270 14 24 8
  ctext "Volume" -1 294 14 96 8
  ltext "1,2  QuenAlto" 2040 10 28 54 8
  combobox 1015 64 26 72 90 CBS_DROPDOWNLIST
  control "" 1025 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 138 27 62 10
  control "" 1001 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 210 27 62 10
  autocheckbox "" 1049 278 27 10 10
  control "" 1132 "msctls_trackbar32" TBS_NOTICKS | WS_TABSTOP 294 26 84 14
  control "" 2062 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" 0 380 26 10 10 { "17=0" "18=100" "8=50" }
  ltext "3,4  QuenAlto" 2041 10 42 54 8
  combobox 1016 64 40 72 90 CBS_DROPDOWNLIST
  control "" 1026 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 138 41 62 10
  control "" 1002 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 210 41 62 10
  autocheckbox "" 1050 278 41 10 10
  control "" 1133 "msctls_trackbar32" TBS_NOTICKS | WS_TABSTOP 294 40 84 14
  control "" 2063 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" 0 380 40 10 10 { "17=0" "18=100" "8=50" }
  ltext "5,6  QuenAlto" 2042 10 56 54 8
  combobox 1017 64 54 72 90 CBS_DROPDOWNLIST
  control "" 1027 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 138 55 62 10
  control "" 1003 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 210 55 62 10
  autocheckbox "" 1051 278 55 10 10
  control "" 1134 "msctls_trackbar32" TBS_NOTICKS | WS_TABSTOP 294 54 84 14
  control "" 2064 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" 0 380 54 10 10 { "17=0" "18=100" "8=50" }
  ltext "7,8  QuenAlto" 2043 10 70 54 8
  combobox 1018 64 68 72 90 CBS_DROPDOWNLIST
  control "" 1028 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 138 69 62 10
  control "" 1007 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 210 69 62 10
  autocheckbox "" 1052 278 69 10 10
  control "" 1135 "msctls_trackbar32" TBS_NOTICKS | WS_TABSTOP 294 68 84 14
  control "" 2065 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" 0 380 68 10 10 { "17=0" "18=100" "8=50" }
  ltext "9,10  QuenAlto" 2044 10 84 54 8
  combobox 1019 64 82 72 90 CBS_DROPDOWNLIST
  control "" 1029 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 138 83 62 10
  control "" 1008 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 210 83 62 10
  autocheckbox "" 1053 278 83 10 10
  control "" 1136 "msctls_trackbar32" TBS_NOTICKS | WS_TABSTOP 294 82 84 14
  control "" 2066 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" 0 380 82 10 10 { "17=0" "18=100" "8=50" }
  groupbox "Meter Selection" -1 6 100 150 144
  ltext "Source" -1 12 114 26 8
  combobox 1122 40 112 110 100 CBS_DROPDOWNLIST
  ctext "L" -1 20 128 12 8
  ctext "R" -1 42 128 12 8
  control "" 2060 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 20 138 12 84 { "15=0" "14=100" }
  control "" 2061 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 42 138 12 84 { "15=0" "14=100" }
  control "" 1138 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 12 226 26 10 { "-518=-INF" }
  control "" 1139 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 40 226 26 10 { "-518=-INF" }
  autocheckbox "Peak Hold" 1125 84 140 60 14 BS_PUSHLIKE
  pushbutton "Peak Reset" 1167 84 160 60 14
  groupbox "Monitor Bus" -1 162 100 110 144
  control "" 1131 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 193 114 48 48 { "17=0" "18=255" "8=239" }
  ctext "Master Volume" -1 168 166 98 8
  autocheckbox "Mute" 1129 168 182 46 14 BS_PUSHLIKE
  pushbutton "Mono" 2067 220 182 46 14
  autocheckbox "Monophize" 1130 168 202 98 14 BS_PUSHLIKE
  groupbox "Sync Status" -1 278 100 116 144
  ltext "Source" -1 284 114 60 8
  edittext 1121 284 124 104 12 ES_READONLY
  ltext "Measured Sampling Rate" -1 284 146 104 8
  edittext 1124 284 156 104 12 ES_READONLY
}
dialog 186 0 0 400 250 {
  style WS_CHILD
  caption "Software"
  font 8 "MS Sans Serif"
  groupbox "Recording Devices Routing" -1 6 4 198 92
  ctext "Source" -1 64 14 72 8
  ctext "Status" -1 138 14 62 8
  groupbox "Playback Devices Monitoring" -1 206 4 188 92
  ctext "Status" -1 210 14 62 8
  ctext "Enable" -1 270 14 24 8
  ctext "Volume" -1 294 14 96 8
  ltext "1,2  QuenAlto+" 2040 10 28 54 8
  combobox 1015 64 26 72 90 CBS_DROPDOWNLIST
  control "" 1025 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 138 27 62 10
  control "" 1001 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 210 27 62 10
  autocheckbox "" 1049 278 27 10 10
  control "" 1132 "msctls_trackbar32" TBS_NOTICKS | WS_TABSTOP 294 26 84 14
  control "" 2062 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" 0 380 26 10 10 { "17=0" "18=100" "8=50" }
  ltext "3,4  QuenAlto+" 2041 10 42 54 8
  combobox 1016 64 40 72 90 CBS_DROPDOWNLIST
  control "" 1026 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 138 41 62 10
  control "" 1002 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 210 41 62 10
  autocheckbox "" 1050 278 41 10 10
  control "" 1133 "msctls_trackbar32" TBS_NOTICKS | WS_TABSTOP 294 40 84 14
  control "" 2063 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" 0 380 40 10 10 { "17=0" "18=100" "8=50" }
  ltext "5,6  QuenAlto+" 2042 10 56 54 8
  combobox 1017 64 54 72 90 CBS_DROPDOWNLIST
  control "" 1027 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 138 55 62 10
  control "" 1003 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 210 55 62 10
  autocheckbox "" 1051 278 55 10 10
  control "" 1134 "msctls_trackbar32" TBS_NOTICKS | WS_TABSTOP 294 54 84 14
  control "" 2064 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" 0 380 54 10 10 { "17=0" "18=100" "8=50" }
  ltext "7,8  QuenAlto+" 2043 10 70 54 8
  combobox 1018 64 68 72 90 CBS_DROPDOWNLIST
  control "" 1028 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 138 69 62 10
  control "" 1007 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 210 69 62 10
  autocheckbox "" 1052 278 69 10 10
  control "" 1135 "msctls_trackbar32" TBS_NOTICKS | WS_TABSTOP 294 68 84 14
  control "" 2065 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" 0 380 68 10 10 { "17=0" "18=100" "8=50" }
  ltext "9,10  QuenAlto+" 2044 10 84 54 8
  combobox 1019 64 82 72 90 CBS_DROPDOWNLIST
  control "" 1029 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 138 83 62 10
  control "" 1008 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 210 83 62 10
  autocheckbox "" 1053 278 83 10 10
  control "" 1136 "msctls_trackbar32" TBS_NOTICKS | WS_TABSTOP 294 82 84 14
  control "" 2066 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" 0 380 82 10 10 { "17=0" "18=100" "8=50" }
  groupbox "Meter Selection" -1 6 100 150 144
  ltext "Source" -1 12 114 26 8
  combobox 1122 40 112 110 100 CBS_DROPDOWNLIST
  ctext "L" -1 20 128 12 8
  ctext "R" -1 42 128 12 8
  control "" 2060 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 20 138 12 84 { "15=0" "14=100" }
  control "" 2061 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 42 138 12 84 { "15=0" "14=100" }
  control "" 1138 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 12 226 26 10 { "-518=-INF" }
  control "" 1139 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 40 226 26 10 { "-518=-INF" }
  autocheckbox "Peak Hold" 1125 84 140 60 14 BS_PUSHLIKE
  pushbutton "Peak Reset" 1167 84 160 60 14
  groupbox "Monitor Bus" -1 162 100 110 144
  control "" 1131 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 193 114 48 48 { "17=0" "18=255" "8=239" }
  ctext "Master Volume" -1 168 166 98 8
  autocheckbox "Mute" 1129 168 182 46 14 BS_PUSHLIKE
  pushbutton "Mono" 2067 220 182 46 14
  autocheckbox "Monophize" 1130 168 202 98 14 BS_PUSHLIKE
  groupbox "Sync Status" -1 278 100 116 144
  ltext "Source" -1 284 114 60 8
  edittext 1121 284 124 104 12 ES_READONLY
  ltext "Measured Sampling Rate" -1 284 146 104 8
  edittext 1124 284 156 104 12 ES_READONLY
}
dialog 173 0 0 400 250 {
  style WS_CHILD
  caption "Software"
  font 8 "MS Sans Serif"
  ltext "   Device Drivers" -1 10 14 80 8
  groupbox "Recording Devices" -1 96 4 144 76
  ctext "Status" -1 102 14 132 8
  groupbox "Playback Devices" -1 246 4 148 76
  ctext "Status" -1 252 14 136 8
  ltext "1,2  Quen Mira" 2040 10 27 80 8
  control "" 1025 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 108 26 120 10
  control "" 1001 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 258 26 124 10
  ltext "3,4  Quen Mira" 2041 10 41 80 8
  control "" 1026 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 108 40 120 10
  control "" 1002 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 258 40 124 10
  ltext "5,6  Quen Mira" 2042 10 55 80 8
  control "" 1027 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 108 54 120 10
  control "" 1003 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 258 54 124 10
  ltext "7,8  Quen Mira" 2043 10 69 80 8
  control "" 1028 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 108 68 120 10
  control "" 1007 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 258 68 124 10
  groupbox "Sync Status" -1 6 88 150 36
  ltext "Rate" -1 12 104 30 8
  edittext 1124 44 102 104 12 ES_READONLY
  combobox 1122 170 96 110 100 CBS_DROPDOWNLIST
  control "" 2060 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 290 96 12 84 { "15=0" "14=100" }
  control "" 2061 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 306 96 12 84 { "15=0" "14=100" }
  control "" 1138 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 290 184 26 10 { "-518=-INF" }
  control "" 1139 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 320 184 26 10 { "-518=-INF" }
  autocheckbox "Peak Hold" 1125 170 116 60 14 BS_PUSHLIKE
  pushbutton "Peak Reset" 1167 170 136 60 14
}
dialog 143 0 0 400 250 {
  style WS_CHILD
  caption "Advanced"
  font 8 "MS Sans Serif"
  groupbox "SPDIF Channel Status" -1 6 40 180 36
  groupbox "Issue Warning on" -1 6 82 180 52
  groupbox "Statistics" 2047 196 6 198 236
  ltext "Version" -1 12 10 50 8
  ltext "" 2161 70 10 60 8
  ltext "DSP Version" -1 12 22 50 8
  ltext "" 1151 70 22 60 8
  autoradiobutton "Consumer" 2010 14 56 70 10 WS_GROUP | WS_TABSTOP
  autoradiobutton "Professional" 2011 94 56 80 10
  autocheckbox "Multimedia Sample Rate Mismatch," 1049 14 96 168 10
  ltext "Sample Rate Mismatch With External Sync" -1 26 108 156 8
  ltext "or Recording S/PDIF With Word Clock Sync" -1 26 118 156 8
  pushbutton "Presets..." 2202 12 146 90 14
  pushbutton "Restore Default Settings" 2012 12 166 90 14
  pushbutton "Reset Audio Card" 2013 12 186 90 14
  ltext "PCI Bus Efficiency" -1 12 212 70 8
  control "" 2045 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 86 210 60 12
  bitmap 165 2049 200 16 190 220 SS_CENTERIMAGE
  ctext "Current" 2035 308 16 40 8
  ctext "Maximum" 2036 350 16 40 8
  ltext "Total PCI Transactions" 2022 202 30 104 8
  rtext "" 1168 308 30 38 8
  rtext "" 1181 350 30 38 8
  ltext "Good PCI Transactions" 2023 202 43 104 8
  rtext "" 1169 308 43 38 8
  rtext "" 1182 350 43 38 8
  ltext "Failed PCI Transactions" 2021 202 56 104 8
  rtext "" 1167 308 56 38 8
  rtext "" 1180 350 56 38 8
  ltext "PCI Parity Errors" 2024 202 69 104 8
  rtext "" 1170 308 69 38 8
  rtext "" 1183 350 69 38 8
  ltext "PCI Lockup Errors" 2025 202 82 104 8
  rtext "" 1171 308 82 38 8
  rtext "" 1184 350 82 38 8
  ltext "PCI Master Aborts" 2026 202 95 104 8
  rtext "" 1172 308 95 38 8
  rtext "" 1185 350 95 38 8
  ltext "PCI Target Aborts" 2027 202 108 104 8
  rtext "" 1173 308 108 38 8
  rtext "" 1186 350 108 38 8
  ltext "PCI Target Disconnects" 2028 202 121 104 8
  rtext "" 1174 308 121 38 8
  rtext "" 1187 350 121 38 8
  ltext "PCI Target Retries" 2029 202 134 104 8
  rtext "" 1175 308 134 38 8
  rtext "" 1188 350 134 38 8
  ltext "PCI Time Outs" 2030 202 147 104 8
  rtext "" 1176 308 147 38 8
  rtext "" 1189 350 147 38 8
  ltext "Bad PCI Commands" 2031 202 160 104 8
  rtext "" 1177 308 160 38 8
  rtext "" 1190 350 160 38 8
  ltext "Application Underflow Errors" 2032 202 173 104 8
  rtext "" 1178 308 173 38 8
  rtext "" 1191 350 173 38 8
  ltext "DSP Overflow Errors" 2033 202 186 104 8
  rtext "" 1179 308 186 38 8
  rtext "" 1192 350 186 38 8
  ltext "Measured Sample Rate" 2034 202 204 90 8
  ltext "" 2009 300 204 90 8
  pushbutton "Reset Maximums" 1074 300 220 80 14
  ltext "PCI Usage" 2039 202 220 40 8
  control "Slider1" 2014 "msctls_trackbar32" 0 244 218 50 12
}
dialog 188 0 0 400 250 {
  style WS_CHILD
  caption "Advanced"
  font 8 "MS Sans Serif"
  groupbox "SPDIF Channel Status" -1 6 40 180 36
  groupbox "Issue Warning on Either" -1 6 82 180 52
  groupbox "Statistics" 2047 196 6 198 236
  ltext "Version" -1 12 10 50 8
  ltext "" 2161 70 10 60 8
  ltext "DSP Version" -1 12 22 50 8
  ltext "" 1151 70 22 60 8
  autoradiobutton "Consumer" 2010 14 56 70 10 WS_GROUP | WS_TABSTOP
  autoradiobutton "Professional" 2011 94 56 80 10
  autocheckbox "Multimedia Sample Rate Mismatch," 1049 14 96 168 10
  ltext "Sample Rate Mismatch With External Sync" -1 26 108 156 8
  ltext "or Recording S/PDIF With Word Clock Sync" -1 26 118 156 8
  pushbutton "Presets..." 2202 12 146 90 14
  pushbutton "Restore Default Settings" 2012 12 166 90 14
  ltext "PCI Bus Efficiency" -1 12 212 70 8
  control "" 2045 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 86 210 60 12
  bitmap 165 2049 200 16 190 220 SS_CENTERIMAGE
  ctext "Current" 2035 308 16 40 8
  ctext "Maximum" 2036 350 16 40 8
  ltext "Total PCI Transactions" 2022 202 30 104 8
  rtext "" 1168 308 30 38 8
  rtext "" 1181 350 30 38 8
  ltext "Good PCI Transactions" 2023 202 43 104 8
  rtext "" 1169 308 43 38 8
  rtext "" 1182 350 43 38 8
  ltext "Failed PCI Transactions" 2021 202 56 104 8
  rtext "" 1167 308 56 38 8
  rtext "" 1180 350 56 38 8
  ltext "PCI Parity Errors" 2024 202 69 104 8
  rtext "" 1170 308 69 38 8
  rtext "" 1183 350 69 38 8
  ltext "PCI Lockup Errors" 2025 202 82 104 8
  rtext "" 1171 308 82 38 8
  rtext "" 1184 350 82 38 8
  ltext "PCI Master Aborts" 2026 202 95 104 8
  rtext "" 1172 308 95 38 8
  rtext "" 1185 350 95 38 8
  ltext "PCI Target Aborts" 2027 202 108 104 8
  rtext "" 1173 308 108 38 8
  rtext "" 1186 350 108 38 8
  ltext "PCI Target Disconnects" 2028 202 121 104 8
  rtext "" 1174 308 121 38 8
  rtext "" 1187 350 121 38 8
  ltext "PCI Target Retries" 2029 202 134 104 8
  rtext "" 1175 308 134 38 8
  rtext "" 1188 350 134 38 8
  ltext "PCI Time Outs" 2030 202 147 104 8
  rtext "" 1176 308 147 38 8
  rtext "" 1189 350 147 38 8
  ltext "Bad PCI Commands" 2031 202 160 104 8
  rtext "" 1177 308 160 38 8
  rtext "" 1190 350 160 38 8
  ltext "Application Underflow Errors" 2032 202 173 104 8
  rtext "" 1178 308 173 38 8
  rtext "" 1191 350 173 38 8
  ltext "DSP Overflow Errors" 2033 202 186 104 8
  rtext "" 1179 308 186 38 8
  rtext "" 1192 350 186 38 8
  ltext "Measured Sample Rate" 2034 202 204 90 8
  ltext "" 2009 300 204 90 8
  pushbutton "Reset Maximums" 1074 300 220 80 14
  ltext "PCI Usage" 2039 202 220 40 8
  control "Slider1" 2014 "msctls_trackbar32" 0 244 218 50 12
}
dialog 174 0 0 400 250 {
  style WS_CHILD
  caption "Advanced"
  font 8 "MS Sans Serif"
  groupbox "TDIF Emphasis" -1 6 38 86 30
  groupbox "TDIF Format Rate" -1 98 38 88 56
  groupbox "Issue Warning on" -1 6 114 180 28
  groupbox "Statistics" 2047 196 6 198 236
  ltext "Version" -1 12 10 50 8
  ltext "" 2161 70 10 60 8
  ltext "DSP Version" -1 12 22 50 8
  ltext "" 1151 70 22 60 8
  autoradiobutton "On" 2075 14 52 30 10 WS_GROUP | WS_TABSTOP
  autoradiobutton "Off" 2076 50 52 30 10
  autoradiobutton "32 kHz" 2072 106 50 60 10 WS_GROUP | WS_TABSTOP
  autoradiobutton "44.1 kHz" 2073 106 62 60 10
  autoradiobutton "48 kHz" 2074 106 74 60 10
  autocheckbox "Swap Left/Right Channels During Playback" 2162 12 98 176 10 WS_GROUP | WS_TABSTOP
  autocheckbox "0.1% Sample Rate Mismatch" 1049 14 126 168 10
  pushbutton "Restore Default Settings" 2012 12 166 90 14
  pushbutton "Reset Audio Card" 2013 12 186 90 14
  ltext "PCI Bus Efficiency" -1 12 212 70 8
  control "" 2045 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 86 210 60 12
  bitmap 165 2049 200 16 190 220 SS_CENTERIMAGE
  ctext "Current" 2035 308 16 40 8
  ctext "Maximum" 2036 350 16 40 8
  ltext "Total PCI Transactions" 2022 202 30 104 8
  rtext "" 1168 308 30 38 8
  rtext "" 1181 350 30 38 8
  ltext "Good PCI Transactions" 2023 202 43 104 8
  rtext "" 1169 308 43 38 8
  rtext "" 1182 350 43 38 8
  ltext "Failed PCI Transactions" 2021 202 56 104 8
  rtext "" 1167 308 56 38 8
  rtext "" 1180 350 56 38 8
  ltext "PCI Parity Errors" 2024 202 69 104 8
  rtext "" 1170 308 69 38 8
  rtext "" 1183 350 69 38 8
  ltext "PCI Lockup Errors" 2025 202 82 104 8
  rtext "" 1171 308 82 38 8
  rtext "" 1184 350 82 38 8
  ltext "PCI Master Aborts" 2026 202 95 104 8
  rtext "" 1172 308 95 38 8
  rtext "" 1185 350 95 38 8
  ltext "PCI Target Aborts" 2027 202 108 104 8
  rtext "" 1173 308 108 38 8
  rtext "" 1186 350 108 38 8
  ltext "PCI Target Disconnects" 2028 202 121 104 8
  rtext "" 1174 308 121 38 8
  rtext "" 1187 350 121 38 8
  ltext "PCI Target Retries" 2029 202 134 104 8
  rtext "" 1175 308 134 38 8
  rtext "" 1188 350 134 38 8
  ltext "PCI Time Outs" 2030 202 147 104 8
  rtext "" 1176 308 147 38 8
  rtext "" 1189 350 147 38 8
  ltext "Bad PCI Commands" 2031 202 160 104 8
  rtext "" 1177 308 160 38 8
  rtext "" 1190 350 160 38 8
  ltext "Application Underflow Errors" 2032 202 173 104 8
  rtext "" 1178 308 173 38 8
  rtext "" 1191 350 173 38 8
  ltext "DSP Overflow Errors" 2033 202 186 104 8
  rtext "" 1179 308 186 38 8
  rtext "" 1192 350 186 38 8
  ltext "Measured Sample Rate" 2034 202 204 90 8
  ltext "" 2009 300 204 90 8
  pushbutton "Reset Maximums" 1074 300 220 80 14
  ltext "PCI Usage" 2039 202 220 40 8
  control "Slider1" 2014 "msctls_trackbar32" 0 244 218 50 12
}
dialog 190 0 0 400 250 {
  style WS_CHILD
  caption "I/O Levels"
  font 8 "MS Sans Serif"
  groupbox "Analog Input Levels" -1 6 4 124 200
  ctext "Consumer" -1 46 16 40 8
  ctext "Professional" -1 86 16 40 8
  ltext "Input  1" -1 12 29 32 8
  autoradiobutton "-10dBV" 2090 50 28 36 10 WS_GROUP | WS_TABSTOP
  autoradiobutton "+4dBu" 2098 90 28 36 10
  ltext "Input  2" -1 12 47 32 8
  autoradiobutton "-10dBV" 2091 50 46 36 10 WS_GROUP | WS_TABSTOP
  autoradiobutton "+4dBu" 2099 90 46 36 10
  ltext "Input  3" -1 12 65 32 8
  autoradiobutton "-10dBV" 2092 50 64 36 10 WS_GROUP | WS_TABSTOP
  autoradiobutton "+4dBu" 2100 90 64 36 10
  ltext "Input  4" -1 12 83 32 8
  autoradiobutton "-10dBV" 2093 50 82 36 10 WS_GROUP | WS_TABSTOP
  autoradiobutton "+4dBu" 2101 90 82 36 10
  ltext "Input  5" -1 12 101 32 8
  autoradiobutton "-10dBV" 2094 50 100 36 10 WS_GROUP | WS_TABSTOP
  autoradiobutton "+4dBu" 2102 90 100 36 10
  ltext "Input  6" -1 12 119 32 8
  autoradiobutton "-10dBV" 2095 50 118 36 10 WS_GROUP | WS_TABSTOP
  autoradiobutton "+4dBu" 2103 90 118 36 10
  ltext "Input  7" -1 12 137 32 8
  autoradiobutton "-10dBV" 2096 50 136 36 10 WS_GROUP | WS_TABSTOP
  autoradiobutton "+4dBu" 2104 90 136 36 10
  ltext "Input  8" -1 12 155 32 8
  autoradiobutton "-10dBV" 2097 50 154 36 10 WS_GROUP | WS_TABSTOP
  autoradiobutton "+4dBu" 2105 90 154 36 10
  pushbutton "All Consumer" 1074 12 180 54 14 WS_GROUP
  pushbutton "All Professional" 2106 70 180 56 14
  groupbox "Analog Output Levels" -1 136 4 124 200
  ctext "Consumer" -1 176 16 40 8
  ctext "Professional" -1 216 16 40 8
  ltext "Output 1" -1 142 29 32 8
  autoradiobutton "-10dBV" 2107 180 28 36 10 WS_GROUP | WS_TABSTOP
  autoradiobutton "+4dBu" 2115 220 28 36 10
  ltext "Output 2" -1 142 47 32 8
  autoradiobutton "-10dBV" 2108 180 46 36 10 WS_GROUP | WS_TABSTOP
  autoradiobutton "+4dBu" 2116 220 46 36 10
  ltext "Output 3" -1 142 65 32 8
  autoradiobutton "-10dBV" 2109 180 64 36 10 WS_GROUP | WS_TABSTOP
  autoradiobutton "+4dBu" 2117 220 64 36 10
  ltext "Output 4" -1 142 83 32 8
  autoradiobutton "-10dBV" 2110 180 82 36 10 WS_GROUP | WS_TABSTOP
  autoradiobutton "+4dBu" 2118 220 82 36 10
  ltext "Output 5" -1 142 101 32 8
  autoradiobutton "-10dBV" 2111 180 100 36 10 WS_GROUP | WS_TABSTOP
  autoradiobutton "+4dBu" 2119 220 100 36 10
  ltext "Output 6" -1 142 119 32 8
  autoradiobutton "-10dBV" 2112 180 118 36 10 WS_GROUP | WS_TABSTOP
  autoradiobutton "+4dBu" 2120 220 118 36 10
  ltext "Output 7" -1 142 137 32 8
  autoradiobutton "-10dBV" 2113 180 136 36 10 WS_GROUP | WS_TABSTOP
  autoradiobutton "+4dBu" 2121 220 136 36 10
  ltext "Output 8" -1 142 155 32 8
  autoradiobutton "-10dBV" 2114 180 154 36 10 WS_GROUP | WS_TABSTOP
  autoradiobutton "+4dBu" 2122 220 154 36 10
  pushbutton "All Consumer" 2123 142 180 54 14 WS_GROUP
  pushbutton "All Professional" 2124 200 180 56 14
  groupbox "ADAT MIDI Time Code Generator" -1 266 4 128 200
  autoradiobutton "On" 2163 274 20 40 10 WS_GROUP | WS_TABSTOP
  autoradiobutton "Off" 2164 318 20 40 10
  ltext "ADAT Sampling Rate" -1 274 40 110 8 WS_GROUP
  combobox 1015 274 50 80 40 CBS_DROPDOWNLIST { "48    kHz" "44.1 kHz" }
  groupbox "Generated MIDI Time Code Format" -1 272 74 116 72
  autoradiobutton "24 Frame" 2165 280 88 100 10 WS_GROUP | WS_TABSTOP
  autoradiobutton "25 Frame" 2166 280 102 100 10
  autoradiobutton "30 Drop Frame" 2167 280 116 100 10
  autoradiobutton "30 Non-Drop Frame" 2168 280 130 100 10
}
dialog 107 0 0 400 250 {
  style WS_CHILD
  caption "Test Page"
  font 8 "MS Sans Serif"
  groupbox "Input Source" -1 6 4 94 118
  ltext "Channel 1" -1 12 14 40 8
  pushbutton "MIC" 1074 12 26 38 14
  pushbutton "-10dBv" 2171 12 42 38 14
  pushbutton "+4dBu" 2172 12 58 38 14
  control "" 2170 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 60 22 28 28 { "17=175" "18=255" "8=175" }
  ltext "175" -1 56 50 16 8
  rtext "255" -1 76 50 16 8
  ctext "Input Level" -1 52 58 44 8
  groupbox "Input Source" -1 104 4 94 118
  ltext "Channel 2" -1 110 14 40 8
  pushbutton "MIC" 1075 110 26 38 14
  pushbutton "-10dBv" 2173 110 42 38 14
  pushbutton "+4dBu" 2174 110 58 38 14
  control "" 2175 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 158 22 28 28 { "17=0" "18=127" "8=0" }
  ltext "0" -1 154 50 16 8
  rtext "127" -1 174 50 16 8
  ctext "Input Level" -1 150 58 44 8
  groupbox "Input Source" -1 202 4 94 118
  ltext "Channel 3" -1 208 14 40 8
  pushbutton "MIC" 1076 208 26 38 14
  pushbutton "-10dBv" 2176 208 42 38 14
  pushbutton "+4dBu" 2177 208 58 38 14
  control "" 2178 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 256 16 24 24 { "17=0" "18=127" "8=0" }
  ltext "0" -1 252 40 16 8
  rtext "127" -1 268 40 16 8
  ctext "Analog Input Level" -1 248 48 40 8
  control "" 2182 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 256 66 24 24 { "17=0" "18=127" "8=0" }
  ltext "0" -1 252 90 16 8
  rtext "127" -1 268 90 16 8
  ctext "SPDIF Input Level" -1 248 98 40 8
  autoradiobutton "Analog" 2188 208 84 40 10 WS_GROUP | WS_TABSTOP
  autoradiobutton "SPDIF" 2184 208 98 40 10
  groupbox "Input Source" -1 300 4 94 118
  ltext "Channel 4" -1 306 14 40 8
  pushbutton "MIC" 1077 306 26 38 14
  pushbutton "-10dBv" 2179 306 42 38 14
  pushbutton "+4dBu" 2180 306 58 38 14
  control "" 2181 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 354 16 24 24 { "17=0" "18=127" "8=0" }
  ltext "0" -1 350 40 16 8
  rtext "127" -1 366 40 16 8
  ctext "Analog Input Level" -1 346 48 40 8
  control "" 2183 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 354 66 24 24 { "17=0" "18=127" "8=0" }
  ltext "0" -1 350 90 16 8
  rtext "127" -1 366 90 16 8
  ctext "SPDIF Input Level" -1 346 98 40 8
  autoradiobutton "Analog" 2189 306 84 40 10 WS_GROUP | WS_TABSTOP
  autoradiobutton "SPDIF" 2185 306 98 40 10
  groupbox "Compressor" -1 6 126 194 96
  control "" 2187 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 20 138 26 26 { "17=0" "18=127" "8=0" }
  ltext "0" -1 16 164 16 8
  rtext "127" -1 34 164 16 8
  ctext "Tresh" -1 12 172 42 8
  control "" 2190 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 66 138 26 26 { "17=0" "18=127" "8=0" }
  ltext "0" -1 62 164 16 8
  rtext "127" -1 80 164 16 8
  ctext "Ratio" -1 58 172 42 8
  control "" 2191 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 112 138 26 26 { "17=0" "18=127" "8=0" }
  ltext "0" -1 108 164 16 8
  rtext "127" -1 126 164 16 8
  ctext "Attack" -1 104 172 42 8
  control "" 2192 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 158 138 26 26 { "17=0" "18=127" "8=0" }
  ltext "0" -1 154 164 16 8
  rtext "127" -1 172 164 16 8
  ctext "Release" -1 150 172 42 8
  autocheckbox "Bypass" 1049 12 204 50 10
  groupbox "EQ" -1 204 126 190 96
  control "" 2193 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 218 138 26 26 { "17=0" "18=127" "8=0" }
  ltext "0" -1 214 164 16 8
  rtext "127" -1 232 164 16 8
  ctext "High" -1 210 172 42 8
  control "" 2194 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 264 138 26 26 { "17=0" "18=127" "8=0" }
  ltext "0" -1 260 164 16 8
  rtext "127" -1 278 164 16 8
  ctext "Low" -1 256 172 42 8
  control "" 2195 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 310 138 26 26 { "17=0" "18=127" "8=0" }
  ltext "0" -1 306 164 16 8
  rtext "127" -1 324 164 16 8
  ctext "Mid" -1 302 172 42 8
  control "" 2196 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 356 138 26 26 { "17=0" "18=127" "8=0" }
  ltext "0" -1 352 164 16 8
  rtext "127" -1 370 164 16 8
  ctext "Freq" -1 348 172 42 8
  autocheckbox "Bypass" 2197 210 204 50 10
  control "" 2186 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 12 226 20 20 { "17=0" "18=127" "8=0" }
  ltext "Room Size" -1 36 232 40 8
  edittext 1001 78 230 30 12 ES_READONLY
  autocheckbox "Check2" 2198 130 232 50 10
}
dialog 102 0 0 400 250 {
  style WS_CHILD
  caption "ASIO and Direct Sound Configuration"
  font 8 "MS Sans Serif"
  groupbox "Inputs per ASIO program" -1 6 6 190 58
  groupbox "Outputs per ASIO program" -1 204 6 190 58
  groupbox "ASIO Settings" -1 6 70 388 112
  groupbox "Direct Sound Settings" -1 6 188 388 50
  autocheckbox "Limit the number of  available stereo input channels." 1003 12 20 180 10
  ltext "Maximum  available stereo input channels." -1 12 36 122 16
  edittext 1005 136 40 30 12 ES_READONLY | ES_NUMBER
  control "" 1004 "msctls_updown32" UDS_WRAP | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS 166 40 10 12
  autocheckbox "Limit the number of available stereo output channels." 1009 210 20 180 10
  ltext "Maximum available stereo output channels." -1 210 36 122 16
  edittext 1011 334 40 30 12 ES_READONLY | ES_NUMBER
  control "" 1010 "msctls_updown32" UDS_WRAP | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS 364 40 10 12
  ltext "Master Sync Card" -1 12 86 70 8
  combobox 1015 90 84 100 60 CBS_DROPDOWNLIST
  ltext "ASIO Sample Size" -1 210 86 70 8
  combobox 1017 280 84 100 60 CBS_DROPDOWNLIST
  ltext "ASIO Buffer Size" -1 12 108 70 8
  control "" 2203 "msctls_trackbar32" TBS_AUTOTICKS | WS_TABSTOP 86 102 206 20
  edittext 1007 296 106 36 12 ES_READONLY
  ltext "samples" -1 336 108 40 8
  autocheckbox "ASIO Turbo mode.  May not work with all ASIO applications." 1013 12 130 250 10
  ltext "ASIO Latency" -1 12 148 60 8
  edittext 1014 86 146 36 12 ES_READONLY
  ltext "milliseconds" -1 126 148 50 8
  autocheckbox "Refuse Sync Source Change Requests from ASIO Applications" 1012 12 166 300 10
  ltext "Direct Sound hardware buffer size" -1 12 208 112 8
  control "" 2204 "msctls_trackbar32" TBS_AUTOTICKS | WS_TABSTOP 126 202 166 20
  edittext 1006 296 206 36 12 ES_READONLY
  ltext "samples" -1 336 208 40 8
}
dialog 201 0 0 206 150 {
  caption "Presets"
  style WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_3DLOOK
  font 8 "MS Sans Serif"
  groupbox "Available Presets" -1 7 4 124 139
  listbox 2201 14 16 110 100 LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP
  edittext 1001 14 122 110 13 ES_AUTOHSCROLL | WS_TABSTOP
  pushbutton "Add" 4 140 8 58 14 WS_TABSTOP
  pushbutton "Change name" 2 140 26 58 14 WS_TABSTOP
  pushbutton "Update settings" 3 140 44 58 14 WS_TABSTOP
  pushbutton "Delete" 5 140 62 58 14 WS_TABSTOP
  pushbutton "Recall settings" 6 140 80 58 14 WS_TABSTOP
  pushbutton "Close" 1 140 129 58 14 WS_TABSTOP
}
