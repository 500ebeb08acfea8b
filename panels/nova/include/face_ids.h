// Resource ids of the bitmaps the Nova and QuenSola faces share; each
// panel's own ids header adds the rest.
#pragma once

#define IDB_SKIN_GOLD 158
#define IDB_SKIN_RED 159
#define IDB_SKIN_BLUE 160

// The pressed bitmap of this key comes from nova_ids.h, as 168.
#define IDB_KEY10_ON 157
#define IDB_KEY10_OFF 143
#define IDB_KEY10_MASK 169
#define IDB_KEY22_ON 146
#define IDB_KEY22_OFF 147
#define IDB_KEY22_PRESSED 148
#define IDB_KEY22_MASK 167
#define IDB_KEY19_ON 149
#define IDB_KEY19_OFF 150
#define IDB_KEY19_PRESSED 151
#define IDB_KEY19_MASK 173
#define IDB_MUTE_ON 166
#define IDB_MUTE_OFF 172
#define IDB_MUTE_PRESSED 170
#define IDB_MUTE_MASK 171
#define IDB_SOLO_ON 152
#define IDB_SOLO_OFF 153
#define IDB_SOLO_PRESSED 154

#define IDB_TRACK_120 179
#define IDB_TRACK_140 174
#define IDB_CAP 177
#define IDB_CAP_MASK 178
#define IDB_PAN_TRACK 180
#define IDB_PAN_CAP 175
#define IDB_PAN_CAP_MASK 176
#define IDB_THIN_TRACK 129
#define IDB_THIN_CAP 130
#define IDB_THIN_CAP_MASK 131

#define IDB_METER_54 186
#define IDB_METER_65 185
#define IDB_PEAK 187

#define IDB_VU 181
// Its mask, 140, is in nova_ids.h.
#define IDB_NEEDLE 141

#define IDB_CLIP_ON 161
#define IDB_CLIP_OFF 162
#define IDB_CLIP_MASK 163
#define IDB_LAMP_OFF 136
#define IDB_LAMP_MASK 137
#define IDB_LOCK_ON 142
