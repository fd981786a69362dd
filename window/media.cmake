# Background picture decoding and tone output for the main window.
find_package(Qt6 REQUIRED COMPONENTS Gui)
find_package(JPEG REQUIRED)
find_package(ALSA REQUIRED)

add_library(flaschomat_media STATIC
  ${CMAKE_CURRENT_LIST_DIR}/AlsaLibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AlsaLibrary.h
  ${CMAKE_CURRENT_LIST_DIR}/JpegPicture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JpegPicture.h
  ${CMAKE_CURRENT_LIST_DIR}/Tones.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Tones.h
  ${CMAKE_CURRENT_LIST_DIR}/TonesWaveform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TonesWaveform.h
)
target_include_directories(flaschomat_media PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(flaschomat_media
  PUBLIC Qt6::Gui
  PRIVATE JPEG::JPEG ${CMAKE_DL_LIBS}
)
# Only libasound's headers: the library itself is opened when the first tone plays.
target_include_directories(flaschomat_media PRIVATE ${ALSA_INCLUDE_DIRS})
