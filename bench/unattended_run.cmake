tw_benchmark(unattended_run DEPS tw_app)
