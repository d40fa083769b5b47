# The plain framework window that bench/idle_beside_floor.sh measures the application beside.
add_executable(idle_floor_window ${CMAKE_CURRENT_SOURCE_DIR}/idle_floor_window.cpp)
target_link_libraries(idle_floor_window PRIVATE tw_juce)
target_compile_options(idle_floor_window PRIVATE ${TW_WARNINGS})
target_precompile_headers(idle_floor_window REUSE_FROM tw_pch)
