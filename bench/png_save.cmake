tw_benchmark(png_save DEPS tw_imagecore)
target_compile_definitions(bench_png_save PRIVATE TW_BENCH_PEERS="${CMAKE_CURRENT_SOURCE_DIR}/peers")
