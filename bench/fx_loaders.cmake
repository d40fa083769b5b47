tw_benchmark(fx_loaders DEPS tw_imagecore_resources)
target_compile_definitions(bench_fx_loaders PRIVATE TW_BENCH_PEERS="${CMAKE_CURRENT_SOURCE_DIR}/peers")
