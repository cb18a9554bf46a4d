target_sources(gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DayChartView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DayTableModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OrderGroupModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OrderHistoryModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OrderListModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TfrmGunSonu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TfrmOnlineSiparisDetayi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TfrmOnlineSiparisler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TfrmReportPreview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TfrmSiparisGecmisi.cpp
)
