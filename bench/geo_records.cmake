tw_benchmark(geo_records DEPS tw_tools)
