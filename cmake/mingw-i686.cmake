# 32-bit Windows, the program's home platform.
set(A2T_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
