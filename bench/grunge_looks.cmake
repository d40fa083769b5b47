tw_benchmark(grunge_looks DEPS tw_effects)
