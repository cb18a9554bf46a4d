target_sources(gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/QtDialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TfrmMain.cpp
)

add_executable(orderdesk ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(orderdesk PRIVATE gui)
target_compile_options(orderdesk PRIVATE ${ORDERDESK_WARNINGS})
