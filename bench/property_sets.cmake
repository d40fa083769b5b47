tw_benchmark(property_sets DEPS tw_imagecore)
