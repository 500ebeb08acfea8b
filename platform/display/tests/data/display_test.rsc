// The resources of the display tests' own program.
bitmap 139 "quarters.bmp"
icon 128 "square.bmp"
cursor 130 "square.bmp" 3 4
string 57344 "Nova"
string 200 "a string of twenty-nine chars"
string 202 "Größe 𝄞"
