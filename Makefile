# The two commands of the README, plus benchmarks.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
# Until the window exists the game plays headless: ten simulated minutes of the idle battle
# on your save, a line per minute, with the simple player standing in for your taps (level-ups
# and boss calls). Pass ARGS="..." to choose other flags.
ARGS ?= --headless --minutes 10 --bot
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
