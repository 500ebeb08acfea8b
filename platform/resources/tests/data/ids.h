// Ids the test script takes from a header, as programs keep them.
#define IDB_TEST 139
#define IDS_HELLO 57344   // the application title's id
#define IDC_HAND_TEST (0x20)
