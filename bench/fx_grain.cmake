tw_benchmark(fx_grain DEPS tw_fxlib tw_imagecore_codecs)
