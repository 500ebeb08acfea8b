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
  control "" 2049 "Static" SS_ETCHEDFRAME 200 16 190 220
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
  control "" 2049 "Static" SS_ETCHEDFRAME 200 16 190 220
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
  control "" 2049 "Static" SS_ETCHEDFRAME 200 16 190 220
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
