# Entry points: make run, make test, make bench, make check-asan, make fuzz.
BUILD ?= build
JOBS ?= $(shell nproc)
FILES ?=
BENCH_ARGS ?=

FUZZ_SECONDS ?= 60

.PHONY: deps build run test bench check-asan fuzz clean

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -z "$$DISPLAY" ]; then \
		echo "No DISPLAY: starting Corvale under xvfb-run"; \
		xvfb-run -a $(BUILD)/corvale $(FILES); \
	else \
		$(BUILD)/corvale $(FILES); \
	fi

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build
	cmake --build $(BUILD) -j $(JOBS) --target corvale-bench corvale-editor-bench corvale-modeltree-bench corvale-tools-bench
	$(BUILD)/bench/corvale-bench $(BENCH_ARGS)
	$(BUILD)/bench/corvale-editor-bench
	$(BUILD)/bench/corvale-modeltree-bench
	$(BUILD)/bench/corvale-tools-bench

check-asan: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCORVALE_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	cd build-asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

fuzz:
	@scripts/install-deps --fuzz
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DCORVALE_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS) --target corvale-fuzz
	scripts/run-fuzz build-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) build-asan build-fuzz
