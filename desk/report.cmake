# The desk's side of printing over the report engine: datasets from the POS's procedures,
# jobs to the system's printers. Qt Gui (no windows), so deskctl prints with it too.
add_library(deskreport STATIC
  ${CMAKE_CURRENT_LIST_DIR}/DayChart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DayReportPdf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResultSetDataset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TicketReport.cpp)
target_link_libraries(deskreport PUBLIC core report)
target_compile_options(deskreport PRIVATE ${ORDERDESK_WARNINGS})
target_link_libraries(gui PUBLIC deskreport reportdesigner)
