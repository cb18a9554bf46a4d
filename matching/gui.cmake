target_sources(gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MatchTableModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsHub.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TfrmUrunEslestirme.cpp
)
