// The resources the tests' own program carries.
include "ids.h"
bitmap IDB_TEST "three_by_two.bmp"
bitmap "Named Skin" "three_by_two.bmp"
icon 1 "three_by_two.bmp"
cursor IDC_HAND_TEST "three_by_two.bmp" 2 1
string IDS_HELLO "Hello,\tworld\n"
string 7 "seven"
data 300 "ids.h"
