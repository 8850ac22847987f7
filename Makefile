# The two set-up commands: `make run` and `make test`. `make bench` runs the benchmarks.
BUILD  := build
JOBS   ?= $(shell nproc)
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: run test bench deps test-deps configure build build-all clean

run: deps build
	./$(BUILD)/parlane

test: test-deps build-all
	cd $(BUILD) && ctest --output-on-failure --parallel $(JOBS) --timeout 600

bench: deps configure
	cmake --build $(BUILD) --parallel $(JOBS) --target benchmarks
	@set -e; for b in $(BUILD)/bench-bin/*; do [ -f "$$b" ] && [ -x "$$b" ] && "$$b"; done

deps:
	@scripts/install-deps

test-deps:
	@scripts/install-deps --test

configure:
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) --parallel $(JOBS) --target parlane

build-all: configure
	cmake --build $(BUILD) --parallel $(JOBS)

clean:
	rm -rf $(BUILD)
