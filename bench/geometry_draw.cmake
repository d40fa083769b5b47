tw_benchmark(geometry_draw DEPS tw_tools)
target_compile_definitions(bench_geometry_draw PRIVATE TW_BENCH_PEERS="${CMAKE_CURRENT_SOURCE_DIR}/peers")
