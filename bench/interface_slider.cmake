tw_benchmark(interface_slider DEPS tw_app)
target_include_directories(bench_interface_slider PRIVATE ${CMAKE_SOURCE_DIR}/tests)
