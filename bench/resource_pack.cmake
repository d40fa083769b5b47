tw_benchmark(resource_pack DEPS tw_imagecore)
