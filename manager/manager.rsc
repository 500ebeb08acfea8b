// The card manager's resources: its texts, the sheet's icon and the pages' templates.
// Hosted controls are named by class id, with their initial properties.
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
dialog 142 0 0 400 250 {
  style WS_CHILD
  caption "Hardware"
  font 8 "MS Sans Serif"
  ltext "Analog 1" -1 12 25 34 8
  control "" 2051 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 48 18 20 20 { "17=0" "18=100" "16=50" "13=0xFFFFFF" }
  control "" 2062 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 74 24 130 8 { "15=0" "14=100" }
  control "" 2001 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 210 23 26 10
  ltext "Analog 2" -1 12 49 34 8
  control "" 2052 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 48 42 20 20 { "17=0" "18=100" "16=50" "13=0xFFFFFF" }
  control "" 2063 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 74 48 130 8 { "15=0" "14=100" }
  control "" 2002 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 210 47 26 10
  ltext "Analog 3" -1 12 73 34 8
  control "" 2053 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 48 66 20 20 { "17=0" "18=100" "16=50" "13=0xFFFFFF" }
  control "" 2064 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 74 72 130 8 { "15=0" "14=100" }
  control "" 2003 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 210 71 26 10
  ltext "Analog 4" -1 12 97 34 8
  control "" 2054 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 48 90 20 20 { "17=0" "18=100" "16=50" "13=0xFFFFFF" }
  control "" 2065 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 74 96 130 8 { "15=0" "14=100" }
  control "" 2004 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 210 95 26 10
  ltext "Analog 5" -1 12 121 34 8
  control "" 2055 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 48 114 20 20 { "17=0" "18=100" "16=50" "13=0xFFFFFF" }
  control "" 2066 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 74 120 130 8 { "15=0" "14=100" }
  control "" 2005 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 210 119 26 10
  ltext "Analog 6" -1 12 145 34 8
  control "" 2056 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 48 138 20 20 { "17=0" "18=100" "16=50" "13=0xFFFFFF" }
  control "" 2067 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 74 144 130 8 { "15=0" "14=100" }
  control "" 2006 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 210 143 26 10
  ltext "Analog 7" -1 12 169 34 8
  control "" 2057 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 48 162 20 20 { "17=0" "18=100" "16=50" "13=0xFFFFFF" }
  control "" 2068 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 74 168 130 8 { "15=0" "14=100" }
  control "" 2007 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 210 167 26 10
  ltext "Analog 8" -1 12 193 34 8
  control "" 2058 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 48 186 20 20 { "17=0" "18=100" "16=50" "13=0xFFFFFF" }
  control "" 2069 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 74 192 130 8 { "15=0" "14=100" }
  control "" 2008 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 210 191 26 10
  ctext "50" -1 81 212 12 8
  ctext "30" -1 94 212 12 8
  ctext "20" -1 107 212 12 8
  ctext "10" -1 120 212 12 8
  ctext "7" -1 133 212 12 8
  ctext "5" -1 146 212 12 8
  ctext "3" -1 159 212 12 8
  ctext "2" -1 172 212 12 8
  ctext "1" -1 185 212 12 8
  ctext "0" -1 198 212 12 8
  control "" 2060 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 262 20 12 150 { "15=0" "14=100" }
  control "" 2061 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 280 20 12 150 { "15=0" "14=100" }
  control "" 1138 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 256 174 22 10 { "-518=-INF" }
  control "" 1139 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 280 174 22 10 { "-518=-INF" }
  ctext "L" -1 262 12 12 8
  ctext "R" -1 280 12 12 8
  autocheckbox "Peak Hold" 1125 256 190 46 14 BS_PUSHLIKE
  pushbutton "Peak Reset" 1167 256 206 46 14
  control "" 1131 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 320 24 48 48 { "17=0" "18=255" "8=239" }
  ctext "Master" -1 320 74 48 8
  ltext "Measured Sampling Rate" -1 310 200 80 8
  edittext 1124 310 212 70 12 ES_READONLY
}
dialog 184 0 0 400 250 {
  style WS_CHILD
  caption " Hardware"
  font 8 "MS Sans Serif"
  ltext "Analog 1" -1 12 25 34 8
  control "" 2051 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 48 18 20 20 { "17=0" "18=100" "16=50" "13=0xFFFFFF" }
  control "" 2062 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 74 24 130 8 { "15=0" "14=100" }
  control "" 2001 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 210 23 26 10
  ltext "Analog 2" -1 12 49 34 8
  control "" 2052 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 48 42 20 20 { "17=0" "18=100" "16=50" "13=0xFFFFFF" }
  control "" 2063 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 74 48 130 8 { "15=0" "14=100" }
  control "" 2002 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 210 47 26 10
  ltext "Analog 3" -1 12 73 34 8
  control "" 2053 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 48 66 20 20 { "17=0" "18=100" "16=50" "13=0xFFFFFF" }
  control "" 2064 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 74 72 130 8 { "15=0" "14=100" }
  control "" 2003 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 210 71 26 10
  ltext "Analog 4" -1 12 97 34 8
  control "" 2054 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 48 90 20 20 { "17=0" "18=100" "16=50" "13=0xFFFFFF" }
  control "" 2065 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 74 96 130 8 { "15=0" "14=100" }
  control "" 2004 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 210 95 26 10
  ltext "Analog 5" -1 12 121 34 8
  control "" 2055 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 48 114 20 20 { "17=0" "18=100" "16=50" "13=0xFFFFFF" }
  control "" 2066 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 74 120 130 8 { "15=0" "14=100" }
  control "" 2005 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 210 119 26 10
  ltext "Analog 6" -1 12 145 34 8
  control "" 2056 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 48 138 20 20 { "17=0" "18=100" "16=50" "13=0xFFFFFF" }
  control "" 2067 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 74 144 130 8 { "15=0" "14=100" }
  control "" 2006 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 210 143 26 10
  ltext "Analog 7" -1 12 169 34 8
  control "" 2057 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 48 162 20 20 { "17=0" "18=100" "16=50" "13=0xFFFFFF" }
  control "" 2068 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 74 168 130 8 { "15=0" "14=100" }
  control "" 2007 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 210 167 26 10
  ltext "Analog 8" -1 12 193 34 8
  control "" 2058 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 48 186 20 20 { "17=0" "18=100" "16=50" "13=0xFFFFFF" }
  control "" 2069 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 74 192 130 8 { "15=0" "14=100" }
  control "" 2008 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 210 191 26 10
  ctext "50" -1 81 212 12 8
  ctext "30" -1 94 212 12 8
  ctext "20" -1 107 212 12 8
  ctext "10" -1 120 212 12 8
  ctext "7" -1 133 212 12 8
  ctext "5" -1 146 212 12 8
  ctext "3" -1 159 212 12 8
  ctext "2" -1 172 212 12 8
  ctext "1" -1 185 212 12 8
  ctext "0" -1 198 212 12 8
  control "" 2060 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 262 20 12 150 { "15=0" "14=100" }
  control "" 2061 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 280 20 12 150 { "15=0" "14=100" }
  control "" 1138 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 256 174 22 10 { "-518=-INF" }
  control "" 1139 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 280 174 22 10 { "-518=-INF" }
  ctext "L" -1 262 12 12 8
  ctext "R" -1 280 12 12 8
  autocheckbox "Peak Hold" 1125 256 190 46 14 BS_PUSHLIKE
  pushbutton "Peak Reset" 1167 256 206 46 14
  control "" 1131 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 320 24 48 48 { "17=0" "18=255" "8=239" }
  ctext "Master" -1 320 74 48 8
  ltext "Measured Sampling Rate" -1 310 200 80 8
  edittext 1124 310 212 70 12 ES_READONLY
}
dialog 170 0 0 400 250 {
  style WS_CHILD
  caption "Hardware"
  font 8 "MS Sans Serif"
  ltext "Analog 1" -1 12 25 34 8
  control "" 2062 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 74 24 130 8 { "15=0" "14=100" }
  control "" 2001 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 210 23 26 10
  ltext "Analog 2" -1 12 49 34 8
  control "" 2063 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 74 48 130 8 { "15=0" "14=100" }
  control "" 2002 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 210 47 26 10
  ltext "Analog 3" -1 12 73 34 8
  control "" 2064 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 74 72 130 8 { "15=0" "14=100" }
  control "" 2003 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 210 71 26 10
  ltext "Analog 4" -1 12 97 34 8
  control "" 2065 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 74 96 130 8 { "15=0" "14=100" }
  control "" 2004 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 210 95 26 10
  ltext "Analog 5" -1 12 121 34 8
  control "" 2066 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 74 120 130 8 { "15=0" "14=100" }
  control "" 2005 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 210 119 26 10
  ltext "Analog 6" -1 12 145 34 8
  control "" 2067 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 74 144 130 8 { "15=0" "14=100" }
  control "" 2006 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 210 143 26 10
  ltext "Analog 7" -1 12 169 34 8
  control "" 2068 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 74 168 130 8 { "15=0" "14=100" }
  control "" 2007 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 210 167 26 10
  ltext "Analog 8" -1 12 193 34 8
  control "" 2069 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 74 192 130 8 { "15=0" "14=100" }
  control "" 2008 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 210 191 26 10
  ctext "50" -1 81 212 12 8
  ctext "30" -1 94 212 12 8
  ctext "20" -1 107 212 12 8
  ctext "10" -1 120 212 12 8
  ctext "7" -1 133 212 12 8
  ctext "5" -1 146 212 12 8
  ctext "3" -1 159 212 12 8
  ctext "2" -1 172 212 12 8
  ctext "1" -1 185 212 12 8
  ctext "0" -1 198 212 12 8
  control "" 2060 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 262 20 12 150 { "15=0" "14=100" }
  control "" 2061 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 280 20 12 150 { "15=0" "14=100" }
  control "" 1138 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 256 174 22 10 { "-518=-INF" }
  control "" 1139 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 280 174 22 10 { "-518=-INF" }
  ctext "L" -1 262 12 12 8
  ctext "R" -1 280 12 12 8
  autocheckbox "Peak Hold" 1125 256 190 46 14 BS_PUSHLIKE
  pushbutton "Peak Reset" 1167 256 206 46 14
  ltext "Measured Sampling Rate" -1 310 200 80 8
  edittext 1124 310 212 70 12 ES_READONLY
}
dialog 141 0 0 400 250 {
  style WS_CHILD
  caption "Software"
  font 8 "MS Sans Serif"
  control "" 2060 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 262 20 12 150 { "15=0" "14=100" }
  control "" 2061 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 280 20 12 150 { "15=0" "14=100" }
  control "" 1138 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 256 174 22 10 { "-518=-INF" }
  control "" 1139 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 280 174 22 10 { "-518=-INF" }
  ctext "L" -1 262 12 12 8
  ctext "R" -1 280 12 12 8
  autocheckbox "Peak Hold" 1125 256 190 46 14 BS_PUSHLIKE
  pushbutton "Peak Reset" 1167 256 206 46 14
  control "" 1131 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 320 24 48 48 { "17=0" "18=255" "8=239" }
  ctext "Master" -1 320 74 48 8
  ltext "Measured Sampling Rate" -1 310 200 80 8
  edittext 1124 310 212 70 12 ES_READONLY
}
dialog 186 0 0 400 250 {
  style WS_CHILD
  caption "Software"
  font 8 "MS Sans Serif"
  control "" 2060 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 262 20 12 150 { "15=0" "14=100" }
  control "" 2061 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 280 20 12 150 { "15=0" "14=100" }
  control "" 1138 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 256 174 22 10 { "-518=-INF" }
  control "" 1139 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 280 174 22 10 { "-518=-INF" }
  ctext "L" -1 262 12 12 8
  ctext "R" -1 280 12 12 8
  autocheckbox "Peak Hold" 1125 256 190 46 14 BS_PUSHLIKE
  pushbutton "Peak Reset" 1167 256 206 46 14
  control "" 1131 "{9A905420-364F-11CF-8377-F5ABEBDFD918}" WS_TABSTOP 320 24 48 48 { "17=0" "18=255" "8=239" }
  ctext "Master" -1 320 74 48 8
  ltext "Measured Sampling Rate" -1 310 200 80 8
  edittext 1124 310 212 70 12 ES_READONLY
}
dialog 173 0 0 400 250 {
  style WS_CHILD
  caption "Software"
  font 8 "MS Sans Serif"
  control "" 2060 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 262 20 12 150 { "15=0" "14=100" }
  control "" 2061 "{305A9440-6DC0-101D-85F5-6EBA1EE93AF4}" 0 280 20 12 150 { "15=0" "14=100" }
  control "" 1138 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 256 174 22 10 { "-518=-INF" }
  control "" 1139 "{07AAECA0-1A03-11CF-9DFE-9C7D37B2C919}" 0 280 174 22 10 { "-518=-INF" }
  ctext "L" -1 262 12 12 8
  ctext "R" -1 280 12 12 8
  autocheckbox "Peak Hold" 1125 256 190 46 14 BS_PUSHLIKE
  pushbutton "Peak Reset" 1167 256 206 46 14
  ltext "Measured Sampling Rate" -1 310 200 80 8
  edittext 1124 310 212 70 12 ES_READONLY
}
dialog 143 0 0 400 250 {
  style WS_CHILD
  caption "Advanced"
  font 8 "MS Sans Serif"
}
dialog 188 0 0 400 250 {
  style WS_CHILD
  caption "Advanced"
  font 8 "MS Sans Serif"
}
dialog 174 0 0 400 250 {
  style WS_CHILD
  caption "Advanced"
  font 8 "MS Sans Serif"
}
dialog 190 0 0 400 250 {
  style WS_CHILD
  caption "I/O Levels"
  font 8 "MS Sans Serif"
}
dialog 107 0 0 400 250 {
  style WS_CHILD
  caption "Test Page"
  font 8 "MS Sans Serif"
}
dialog 102 0 0 400 250 {
  style WS_CHILD
  caption "ASIO and Direct Sound Configuration"
  font 8 "MS Sans Serif"
}
