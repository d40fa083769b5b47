tw_benchmark(image_formats DEPS tw_imagecore)
target_compile_definitions(bench_image_formats PRIVATE TW_BENCH_PEERS="${CMAKE_CURRENT_SOURCE_DIR}/peers")
