# Converts one UTF-8 source file to GBK: cmake -DICONV=... -DIN=... -DOUT=... -P to_gbk.cmake
get_filename_component(folder ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
execute_process(COMMAND ${ICONV} -f UTF-8 -t GBK ${IN} OUTPUT_FILE ${OUT}.part
                RESULT_VARIABLE status ERROR_VARIABLE message)
if(NOT status EQUAL 0)
  file(REMOVE ${OUT}.part)
  message(FATAL_ERROR "iconv cannot convert ${IN} to GBK: ${message}")
endif()
file(RENAME ${OUT}.part ${OUT})
