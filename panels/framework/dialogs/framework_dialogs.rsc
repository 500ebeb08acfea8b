// The framework's dialog templates of the Nova and QuenSola panels: the
// Advanced dialog (190), its Software (182), PCI Statistics (183), Exact (184)
// and ASIO and DirectX (191) pages, and the colour dialog (144). A panel's
// resource script takes them in with @PANEL_FRAMEWORK_DIALOGS@.

dialog 190 0 0 331 215 {
  caption "Advanced"
  style WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK
  font 8 "MS Sans Serif"
  defpushbutton "OK" 1 270 3 50 14 WS_TABSTOP
  control "" 1227 "SysTabControl32" WS_TABSTOP | WS_CLIPSIBLINGS 7 19 320 194
}

dialog 182 0 0 315 170 {
  style WS_CHILD | DS_CONTROL | DS_3DLOOK
  font 8 "MS Sans Serif"
  ltext "Device Drivers" 1040 10 8 80 9
  groupbox "Record Status" 1041 100 2 100 88
  groupbox "Playback Status" 1042 205 2 100 88
  ltext "" 1043 10 21 85 9
  listbox 1170 110 20 80 11 LBS_NOINTEGRALHEIGHT | WS_TABSTOP
  listbox 1173 215 20 80 11 LBS_NOINTEGRALHEIGHT | WS_TABSTOP
  ltext "" 1045 10 35 85 9
  listbox 1171 110 34 80 11 LBS_NOINTEGRALHEIGHT | WS_TABSTOP
  listbox 1174 215 34 80 11 LBS_NOINTEGRALHEIGHT | WS_TABSTOP
  ltext "" 1047 10 49 85 9
  listbox 1172 110 48 80 11 LBS_NOINTEGRALHEIGHT | WS_TABSTOP
  listbox 1175 215 48 80 11 LBS_NOINTEGRALHEIGHT | WS_TABSTOP
  ltext "" 1049 10 63 85 9
  listbox 1176 110 62 80 11 LBS_NOINTEGRALHEIGHT | WS_TABSTOP
  listbox 1177 215 62 80 11 LBS_NOINTEGRALHEIGHT | WS_TABSTOP
  ltext "" 1051 10 77 85 9
  listbox 1178 110 76 80 11 LBS_NOINTEGRALHEIGHT | WS_TABSTOP
  listbox 1179 215 76 80 11 LBS_NOINTEGRALHEIGHT | WS_TABSTOP
}

dialog 183 0 0 315 170 {
  style WS_CHILD | DS_CONTROL | DS_3DLOOK
  font 8 "MS Sans Serif"
  ltext "Current" 1260 95 4 50 9
  ltext "Max" 1261 150 4 50 9
  ltext "Total Transactions" 1262 8 16 85 9
  listbox 1180 95 15 50 10 LBS_NOINTEGRALHEIGHT
  listbox 1187 150 15 50 10 LBS_NOINTEGRALHEIGHT
  ltext "Good Transactions" 1263 8 27 85 9
  listbox 1181 95 26 50 10 LBS_NOINTEGRALHEIGHT
  listbox 1188 150 26 50 10 LBS_NOINTEGRALHEIGHT
  ltext "Failed Transactions" 1264 8 38 85 9
  listbox 1182 95 37 50 10 LBS_NOINTEGRALHEIGHT
  listbox 1189 150 37 50 10 LBS_NOINTEGRALHEIGHT
  ltext "Address Parity" 1265 8 49 85 9
  listbox 1183 95 48 50 10 LBS_NOINTEGRALHEIGHT
  listbox 1190 150 48 50 10 LBS_NOINTEGRALHEIGHT
  ltext "Lockup" 1266 8 60 85 9
  listbox 1184 95 59 50 10 LBS_NOINTEGRALHEIGHT
  listbox 1191 150 59 50 10 LBS_NOINTEGRALHEIGHT
  ltext "Master Aborts" 1267 8 71 85 9
  listbox 1185 95 70 50 10 LBS_NOINTEGRALHEIGHT
  listbox 1192 150 70 50 10 LBS_NOINTEGRALHEIGHT
  ltext "Target Aborts" 1268 8 82 85 9
  listbox 1186 95 81 50 10 LBS_NOINTEGRALHEIGHT
  listbox 1193 150 81 50 10 LBS_NOINTEGRALHEIGHT
  ltext "Target Disconnects" 1269 8 93 85 9
  listbox 1194 95 92 50 10 LBS_NOINTEGRALHEIGHT
  listbox 1200 150 92 50 10 LBS_NOINTEGRALHEIGHT
  ltext "Target Retries" 1270 8 104 85 9
  listbox 1195 95 103 50 10 LBS_NOINTEGRALHEIGHT
  listbox 1201 150 103 50 10 LBS_NOINTEGRALHEIGHT
  ltext "Timeouts" 1271 8 115 85 9
  listbox 1196 95 114 50 10 LBS_NOINTEGRALHEIGHT
  listbox 1202 150 114 50 10 LBS_NOINTEGRALHEIGHT
  ltext "Bad Commands" 1272 8 126 85 9
  listbox 1197 95 125 50 10 LBS_NOINTEGRALHEIGHT
  listbox 1203 150 125 50 10 LBS_NOINTEGRALHEIGHT
  ltext "App Underflow" 1273 8 137 85 9
  listbox 1198 95 136 50 10 LBS_NOINTEGRALHEIGHT
  listbox 1204 150 136 50 10 LBS_NOINTEGRALHEIGHT
  ltext "DSP Underflow" 1274 8 148 85 9
  listbox 1199 95 147 50 10 LBS_NOINTEGRALHEIGHT
  listbox 1205 150 147 50 10 LBS_NOINTEGRALHEIGHT
  ltext "Measured Sample Rate" 1275 215 20 90 9
  listbox 1206 215 31 90 10 LBS_NOINTEGRALHEIGHT
  ltext "PCI Bus Efficiency" 1276 215 50 90 9
  listbox 1208 215 61 90 10 LBS_NOINTEGRALHEIGHT
  pushbutton "Reset Maximums" 1207 215 140 90 14 WS_TABSTOP
}

dialog 184 0 0 315 170 {
  style WS_CHILD | DS_CONTROL | DS_3DLOOK
  font 8 "MS Sans Serif"
  groupbox "Inputs" 1280 5 2 150 100
  groupbox "Playback" 1281 160 2 150 100
  groupbox "Monitor" 1282 5 108 150 30
  ltext "1, 2" 1283 10 17 35 9
  listbox 1209 45 16 52 10 LBS_NOINTEGRALHEIGHT
  listbox 1210 100 16 52 10 LBS_NOINTEGRALHEIGHT
  ltext "1, 2" 1284 165 17 35 9
  listbox 1217 200 16 52 10 LBS_NOINTEGRALHEIGHT
  listbox 1219 255 16 52 10 LBS_NOINTEGRALHEIGHT
  ltext "3, 4" 1285 10 33 35 9
  listbox 1212 45 32 52 10 LBS_NOINTEGRALHEIGHT
  listbox 1214 100 32 52 10 LBS_NOINTEGRALHEIGHT
  ltext "3, 4" 1286 165 33 35 9
  listbox 1220 200 32 52 10 LBS_NOINTEGRALHEIGHT
  listbox 1221 255 32 52 10 LBS_NOINTEGRALHEIGHT
  ltext "5, 6" 1287 10 49 35 9
  listbox 1211 45 48 52 10 LBS_NOINTEGRALHEIGHT
  listbox 1213 100 48 52 10 LBS_NOINTEGRALHEIGHT
  ltext "5, 6" 1288 165 49 35 9
  listbox 1222 200 48 52 10 LBS_NOINTEGRALHEIGHT
  listbox 1223 255 48 52 10 LBS_NOINTEGRALHEIGHT
  ltext "7, 8" 1289 10 65 35 9
  listbox 1216 45 64 52 10 LBS_NOINTEGRALHEIGHT
  listbox 1218 100 64 52 10 LBS_NOINTEGRALHEIGHT
  ltext "7, 8" 1290 165 65 35 9
  listbox 1226 200 64 52 10 LBS_NOINTEGRALHEIGHT
  listbox 1228 255 64 52 10 LBS_NOINTEGRALHEIGHT
  ltext "S/PDIF" 1291 10 81 35 9
  listbox 1229 45 80 52 10 LBS_NOINTEGRALHEIGHT
  listbox 1231 100 80 52 10 LBS_NOINTEGRALHEIGHT
  ltext "9, 10" 1292 165 81 35 9
  listbox 1233 200 80 52 10 LBS_NOINTEGRALHEIGHT
  listbox 1235 255 80 52 10 LBS_NOINTEGRALHEIGHT
  ltext "Left, Right" 1293 10 121 35 9
  listbox 1224 45 120 52 10 LBS_NOINTEGRALHEIGHT
  listbox 1225 100 120 52 10 LBS_NOINTEGRALHEIGHT
}

dialog 191 0 0 315 170 {
  style WS_CHILD | DS_CONTROL | DS_3DLOOK
  font 8 "MS Sans Serif"
  groupbox "ASIO Inputs" 1023 5 0 305 33
  checkbox "Limit the number of stereo input channels avalable per program" 1240 10 9 290 10
  ltext "Maximum stereo input channels avalable per program" 1241 10 21 200 9
  edittext 1234 215 19 26 12 ES_READONLY
  scrollbar 1236 242 19 10 12 SBS_VERT
  groupbox "ASIO Outputs" 1024 5 34 305 33
  checkbox "Limit the number of stereo output channels avalable per program" 1164 10 43 290 10
  ltext "Maximum stereo output channels avalable per program" 1244 10 55 200 9
  edittext 1237 215 53 26 12 ES_READONLY
  scrollbar 1238 242 53 10 12 SBS_VERT
  groupbox "ASIO Settings" 1027 5 68 305 74
  ltext "Master Quen Card" 1028 10 80 60 9
  combobox 1159 72 78 80 60 CBS_DROPDOWNLIST
  ltext "ASIO sample size" 1031 160 80 60 9
  combobox 1160 222 78 80 40 CBS_DROPDOWNLIST { "16 bit" "24 bit" }
  ltext "ASIO buffer size :" 1029 10 95 60 9
  control "" 1230 "msctls_trackbar32" TBS_HORZ | TBS_NOTICKS | WS_TABSTOP 72 93 150 14
  ltext "" 1232 226 95 70 9
  checkbox "ASIO Turbo mode. May not work with all ASIO applications" 1163 10 109 290 10
  checkbox "Refuse Sync Source Change Requests from ASIO applications" 1165 10 119 290 10
  ltext "ASIO Latency" 1030 10 130 60 9
  edittext 1239 72 128 80 12 ES_READONLY
  groupbox "Direct Sound Settings" 1025 5 143 305 26
  ltext "Hardware buffer size :" 1026 10 154 75 9
  control "" 1242 "msctls_trackbar32" TBS_HORZ | TBS_NOTICKS | WS_TABSTOP 85 152 150 14
  ltext "" 1243 240 154 60 9
}

dialog 144 0 0 146 199 {
  caption "Color Selection"
  style WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK
  font 8 "MS Sans Serif"
  groupbox " Background Colors " 1246 5 3 136 84
  control "" 1044 "Static" SS_NOTIFY | SS_ETCHEDFRAME 10 15 14 10
  control "" 1046 "Static" SS_NOTIFY | SS_ETCHEDFRAME 26 15 14 10
  control "" 1048 "Static" SS_NOTIFY | SS_ETCHEDFRAME 42 15 14 10
  control "" 1050 "Static" SS_NOTIFY | SS_ETCHEDFRAME 58 15 14 10
  control "" 1052 "Static" SS_NOTIFY | SS_ETCHEDFRAME 74 15 14 10
  control "" 1054 "Static" SS_NOTIFY | SS_ETCHEDFRAME 90 15 14 10
  control "" 1056 "Static" SS_NOTIFY | SS_ETCHEDFRAME 106 15 14 10
  control "" 1058 "Static" SS_NOTIFY | SS_ETCHEDFRAME 122 15 14 10
  control "" 1060 "Static" SS_NOTIFY | SS_ETCHEDFRAME 10 26 14 10
  control "" 1062 "Static" SS_NOTIFY | SS_ETCHEDFRAME 26 26 14 10
  control "" 1064 "Static" SS_NOTIFY | SS_ETCHEDFRAME 42 26 14 10
  control "" 1066 "Static" SS_NOTIFY | SS_ETCHEDFRAME 58 26 14 10
  control "" 1068 "Static" SS_NOTIFY | SS_ETCHEDFRAME 74 26 14 10
  control "" 1070 "Static" SS_NOTIFY | SS_ETCHEDFRAME 90 26 14 10
  control "" 1072 "Static" SS_NOTIFY | SS_ETCHEDFRAME 106 26 14 10
  control "" 1074 "Static" SS_NOTIFY | SS_ETCHEDFRAME 122 26 14 10
  control "" 1076 "Static" SS_NOTIFY | SS_ETCHEDFRAME 10 37 14 10
  control "" 1078 "Static" SS_NOTIFY | SS_ETCHEDFRAME 26 37 14 10
  control "" 1080 "Static" SS_NOTIFY | SS_ETCHEDFRAME 42 37 14 10
  control "" 1082 "Static" SS_NOTIFY | SS_ETCHEDFRAME 58 37 14 10
  control "" 1084 "Static" SS_NOTIFY | SS_ETCHEDFRAME 74 37 14 10
  control "" 1086 "Static" SS_NOTIFY | SS_ETCHEDFRAME 90 37 14 10
  control "" 1088 "Static" SS_NOTIFY | SS_ETCHEDFRAME 106 37 14 10
  control "" 1090 "Static" SS_NOTIFY | SS_ETCHEDFRAME 122 37 14 10
  control "" 1092 "Static" SS_NOTIFY | SS_ETCHEDFRAME 10 48 14 10
  control "" 1094 "Static" SS_NOTIFY | SS_ETCHEDFRAME 26 48 14 10
  control "" 1096 "Static" SS_NOTIFY | SS_ETCHEDFRAME 42 48 14 10
  control "" 1098 "Static" SS_NOTIFY | SS_ETCHEDFRAME 58 48 14 10
  control "" 1100 "Static" SS_NOTIFY | SS_ETCHEDFRAME 74 48 14 10
  control "" 1102 "Static" SS_NOTIFY | SS_ETCHEDFRAME 90 48 14 10
  control "" 1104 "Static" SS_NOTIFY | SS_ETCHEDFRAME 106 48 14 10
  control "" 1106 "Static" SS_NOTIFY | SS_ETCHEDFRAME 122 48 14 10
  control "" 1109 "Static" SS_NOTIFY | SS_ETCHEDFRAME 10 59 14 10
  control "" 1111 "Static" SS_NOTIFY | SS_ETCHEDFRAME 26 59 14 10
  control "" 1113 "Static" SS_NOTIFY | SS_ETCHEDFRAME 42 59 14 10
  control "" 1115 "Static" SS_NOTIFY | SS_ETCHEDFRAME 58 59 14 10
  control "" 1117 "Static" SS_NOTIFY | SS_ETCHEDFRAME 74 59 14 10
  control "" 1119 "Static" SS_NOTIFY | SS_ETCHEDFRAME 90 59 14 10
  control "" 1121 "Static" SS_NOTIFY | SS_ETCHEDFRAME 106 59 14 10
  control "" 1123 "Static" SS_NOTIFY | SS_ETCHEDFRAME 122 59 14 10
  control "" 1125 "Static" SS_NOTIFY | SS_ETCHEDFRAME 10 70 14 10
  control "" 1127 "Static" SS_NOTIFY | SS_ETCHEDFRAME 26 70 14 10
  control "" 1129 "Static" SS_NOTIFY | SS_ETCHEDFRAME 42 70 14 10
  control "" 1131 "Static" SS_NOTIFY | SS_ETCHEDFRAME 58 70 14 10
  control "" 1133 "Static" SS_NOTIFY | SS_ETCHEDFRAME 74 70 14 10
  control "" 1135 "Static" SS_NOTIFY | SS_ETCHEDFRAME 90 70 14 10
  control "" 1137 "Static" SS_NOTIFY | SS_ETCHEDFRAME 106 70 14 10
  control "" 1139 "Static" SS_NOTIFY | SS_ETCHEDFRAME 122 70 14 10
  groupbox " Preview " 1143 5 90 136 78
  autocheckbox "Allow Preview" 1141 8 170 70 10
  defpushbutton "OK" 1 8 182 60 14 WS_TABSTOP
  pushbutton "Cancel" 2 78 182 60 14 WS_TABSTOP
}
