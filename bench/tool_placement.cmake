tw_benchmark(tool_placement DEPS tw_tools)
