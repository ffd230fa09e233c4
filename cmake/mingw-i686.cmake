# Cross build for 32-bit Windows: the updater.exe that ships.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(UPDATER_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
