tw_benchmark(settings_file DEPS tw_imagecore)
