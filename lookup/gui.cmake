target_sources(gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/LookupModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TfrmlstMain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TfrmKuryeTanimlari.cpp
)
