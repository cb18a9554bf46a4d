# On-demand figures of the desk (event-loop stalls, ingest rate, idle memory); not a test.
# It measures against the simulator, so it is built where the simulator is.
if(WIN32)
  return()
endif()
add_executable(deskbench ${CMAKE_CURRENT_LIST_DIR}/bench/DeskBench.cpp)
target_link_libraries(deskbench PRIVATE gui simulator)
target_compile_options(deskbench PRIVATE ${ORDERDESK_WARNINGS})
set_target_properties(deskbench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools/bench)
