# The two commands of the README, plus benchmarks.
BUILD_DIR ?= build
# Optimised without debug information: it builds a third faster; pass
# BUILD_TYPE=RelWithDebInfo (or Debug) for a debugger.
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)
# The game in its window on your save; pass ARGS="..." for other flags (build/vanguard --help).
ARGS ?=
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: run test bench build deps clean

deps:
	@bash scripts/install-deps.sh

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/vanguard $(ARGS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD_DIR)/vanguard_bench $(BENCH_ARGS)

clean:
	rm -rf $(BUILD_DIR)
