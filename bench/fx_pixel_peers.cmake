tw_benchmark(fx_pixel_peers DEPS tw_fxlib tw_imagecore_codecs)
target_compile_definitions(bench_fx_pixel_peers PRIVATE TW_BENCH_PEERS="${CMAKE_CURRENT_SOURCE_DIR}/peers")
