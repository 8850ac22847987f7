# The two set-up commands: `make run` and `make test`. `make bench` runs the benchmarks, `make fuzz`
# every fuzz target for FUZZ_TIME seconds (an input that takes longer than FUZZ_TIMEOUT seconds is a hang).
BUILD  := build
JOBS   ?= $(shell nproc)
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
FUZZ_BUILD := build-fuzz
FUZZ_TIME ?= 60
FUZZ_TIMEOUT ?= 10

.PHONY: run test bench fuzz deps test-deps fuzz-deps bench-deps configure build build-all clean

run: deps build
	./$(BUILD)/parlane

test: test-deps build-all
	cd $(BUILD) && ctest --output-on-failure --parallel $(JOBS) --timeout 600

bench: bench-deps configure
	cmake --build $(BUILD) --parallel $(JOBS) --target benchmarks
	@missed=0; for b in $(BUILD)/bench-bin/*; do [ -f "$$b" ] && [ -x "$$b" ] || continue; "$$b" || missed=1; done; \
	  [ $$missed -eq 0 ] || { echo "make bench: at least one figure missed its aim (MISS above)"; exit 1; }

fuzz: fuzz-deps
	@[ -f $(FUZZ_BUILD)/build.ninja ] || cmake -S . -B $(FUZZ_BUILD) $(CMAKE_FLAGS) -DPARLANE_FUZZ=ON \
	  -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_BUILD) --parallel $(JOBS) --target fuzzers
	FUZZ_TIME=$(FUZZ_TIME) FUZZ_TIMEOUT=$(FUZZ_TIMEOUT) scripts/run-fuzz $(FUZZ_BUILD)

deps:
	@scripts/install-deps

test-deps:
	@scripts/install-deps --test

fuzz-deps:
	@scripts/install-deps --fuzz

bench-deps:
	@scripts/install-deps --bench

configure:
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) --parallel $(JOBS) --target parlane

build-all: configure
	cmake --build $(BUILD) --parallel $(JOBS)

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD)
