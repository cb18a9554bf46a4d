target_sources(gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TfrmMain.cpp
)

add_executable(orderdesk ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
od_windows_program(orderdesk)
# A window program on Windows: no console beside the desk.
set_target_properties(orderdesk PROPERTIES WIN32_EXECUTABLE ON)
target_link_libraries(orderdesk PRIVATE gui)
target_compile_options(orderdesk PRIVATE ${ORDERDESK_WARNINGS})
