target_sources(gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MatchTableModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TfrmUrunEslestirme.cpp
)
