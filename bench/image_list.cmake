tw_benchmark(image_list DEPS tw_toolkit)
