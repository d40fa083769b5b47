tw_benchmark(tool_bubble DEPS tw_tools)
