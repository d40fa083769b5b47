tw_benchmark(tools_ellipse_mask DEPS tw_tools)
