tw_benchmark(median_palette DEPS tw_effects)
target_compile_definitions(bench_median_palette PRIVATE TW_BENCH_PEERS="${CMAKE_CURRENT_SOURCE_DIR}/peers")
