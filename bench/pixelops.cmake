tw_benchmark(pixelops DEPS tw_imagecore)
target_compile_definitions(bench_pixelops PRIVATE TW_BENCH_PEERS="${CMAKE_CURRENT_SOURCE_DIR}/peers")
