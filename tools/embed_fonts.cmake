# Writes a C++ source holding the Hershey small (futural) and gothic (gothgbt) fonts.
file(READ ${HERSHEY_DIR}/futural.jhf SMALL HEX)
file(READ ${HERSHEY_DIR}/gothgbt.jhf GOTHIC HEX)
foreach(var SMALL GOTHIC)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," ${var} "${${var}}")
endforeach()
file(WRITE ${OUT} "// Generated from the Hershey font data; do not edit.\n"
    "extern const unsigned char fontDataSmall[] = {${SMALL} 0};\n"
    "extern const unsigned char fontDataGothic[] = {${GOTHIC} 0};\n")
