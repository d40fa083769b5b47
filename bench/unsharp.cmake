tw_benchmark(unsharp DEPS tw_imagecore)
