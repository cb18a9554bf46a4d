target_sources(gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TfrmSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TfrmYemekSepetiSettings.cpp
)
