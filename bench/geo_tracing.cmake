tw_benchmark(geo_tracing DEPS tw_geometry tw_imagecore_codecs)
target_compile_definitions(bench_geo_tracing PRIVATE TW_BENCH_PEERS="${CMAKE_CURRENT_SOURCE_DIR}/peers")
