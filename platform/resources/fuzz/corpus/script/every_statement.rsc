// one statement of each kind
include "fuzz.h"
define IDS_EXTRA 12
bitmap IDB_PICTURE "fuzz.bmp"
bitmap "Named Skin" "fuzz.bmp"
icon 1 "fuzz.ico"
icon 2 "fuzz.bmp"
cursor 3 "fuzz.bmp" 1 0
string IDS_HELLO "Hello,\tworld\n\x41\0"
string IDS_EXTRA "extra"
data 300 "fuzz.h"
