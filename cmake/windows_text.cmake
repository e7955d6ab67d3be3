# Copies a UTF-8 text with CR LF line ends, as Notepad and other Windows programs expect,
# and with a byte-order mark when BOM is set, so that Notepad reads it as UTF-8.
#   cmake -DINPUT=path -DOUTPUT=path [-DBOM=ON] -P windows_text.cmake
file(READ ${INPUT} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
if(BOM)
  string(ASCII 239 187 191 bom)  # EF BB BF
  set(text "${bom}${text}")
endif()
file(WRITE ${OUTPUT} "${text}")
