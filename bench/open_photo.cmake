tw_benchmark(open_photo DEPS tw_app)
target_compile_definitions(bench_open_photo PRIVATE TW_BENCH_PEERS="${CMAKE_CURRENT_SOURCE_DIR}/peers")
