tw_benchmark(layer_render DEPS tw_effects)
