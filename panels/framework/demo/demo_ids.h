// Ids of the framework demonstration program's resources.
#pragma once

#define IDD_FACE 101
#define IDB_FACE 200
#define IDB_TRACK 201
#define IDB_CAP 202
#define IDB_CAP_MASK 203
#define IDB_PAN_TRACK 204
#define IDB_PAN_CAP 205
#define IDB_PAN_CAP_MASK 206
#define IDB_BALL 207
#define IDB_BALL_MASK 208
#define IDB_METER 209
#define IDB_PEAK 210
#define IDB_VU 211
#define IDB_NEEDLE 212
#define IDB_NEEDLE_MASK 213
#define IDB_LINK_ON 214
#define IDB_LINK_OFF 215
#define IDB_LINK_PRESSED 216
#define IDB_LINK_MASK 217
#define IDB_MUTE_ON 218
#define IDB_MUTE_OFF 219
#define IDB_MUTE_PRESSED 220
#define IDB_MUTE_MASK 221
#define IDB_LED_ON 222
#define IDB_LED_OFF 223
#define IDB_LED_MASK 224
#define IDB_LAMP_ON 225
#define IDB_LAMP_OFF 226
#define IDB_LAMP_MASK 227

// Messages the tests send the view.
#define WM_DEMO_LEVELS (WM_APP + 1)  // wParam, lParam: the meters' levels in tenths of a dB below 0
#define WM_DEMO_REPORT (WM_APP + 2)  // logs the panel-wide flags and the Always on Top check
