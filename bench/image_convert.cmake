tw_benchmark(image_convert DEPS tw_imagecore)
