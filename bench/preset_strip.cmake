tw_benchmark(preset_strip DEPS tw_panels)
