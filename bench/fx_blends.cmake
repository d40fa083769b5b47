tw_benchmark(fx_blends DEPS tw_fxlib)
target_compile_definitions(bench_fx_blends PRIVATE TW_BENCH_PEERS="${CMAKE_CURRENT_SOURCE_DIR}/peers")
