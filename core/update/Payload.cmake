# SPDX-License-Identifier: MIT
# The built-in payload, generated from the release in TARVEX_RELEASE_DIR (firmware/release/ unless
# set when configuring, cmake/Versions.cmake), which holds one matched set of files:
#   image.bin      the firmware image, BLOCK_COUNT x BLOCK_SIZE bytes, sent as stored
#   checksums.txt  one line per block: the checksum the device reports once it is programmed
#   version.txt    the release's version number, e.g. 0x0123
# They are turned into read-only arrays here, at configure time; dropping another matched set
# into the folder, or naming another folder with -DTARVEX_RELEASE_DIR=..., builds a program for
# that release.
set(_release_dir ${TARVEX_RELEASE_DIR})
set(_image ${_release_dir}/image.bin)
set(_table ${_release_dir}/checksums.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_image} ${_table})

# The geometry is the device protocol's, said once in device/Protocol.h and read from there.
set(_protocol ${CMAKE_CURRENT_LIST_DIR}/../device/Protocol.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_protocol})
foreach(_name BLOCK_COUNT BLOCK_SIZE)
    file(STRINGS ${_protocol} _line REGEX "constexpr std::uint32_t ${_name} = [0-9]+;")
    set(_value "")
    if(_line MATCHES "= ([0-9]+)")
        set(_value ${CMAKE_MATCH_1})
    endif()
    if(_value STREQUAL "")
        message(FATAL_ERROR "${_protocol} does not say ${_name}")
    endif()
    string(TOLOWER "_${_name}" _var)
    set(${_var} ${_value})
endforeach()
math(EXPR _image_size "${_block_count} * ${_block_size}")

file(SIZE ${_image} _size)
if(NOT _size EQUAL _image_size)
    message(FATAL_ERROR "${_image} holds ${_size} bytes; the release needs ${_image_size}")
endif()

file(STRINGS ${_table} _checksums REGEX "^0x[0-9A-Fa-f]+$")
list(LENGTH _checksums _count)
if(NOT _count EQUAL _block_count)
    message(FATAL_ERROR "${_table} holds ${_count} checksums; the release needs ${_block_count}")
endif()
list(JOIN _checksums ",\n    " TARVEX_CHECKSUMS)

# TARVEX_FILE_VERSION: read from version.txt by cmake/Versions.cmake.
file(READ ${_image} _hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
string(REPEAT "0x..," 16 _row)
string(REGEX REPLACE "(${_row})" "\\1\n    " TARVEX_IMAGE_BYTES "${_bytes}")

set(_gen ${CMAKE_CURRENT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/src/Release.h.in ${_gen}/firmware/Release.h @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/src/Payload.cpp.in ${_gen}/Payload.cpp @ONLY)

set(TARVEX_PAYLOAD_SOURCES ${_gen}/Payload.cpp)
set(TARVEX_PAYLOAD_INCLUDE_DIR ${_gen})
