# The front door. Each target first installs the Debian packages that it needs and the machine lacks.
JOBS ?= $(shell nproc)
PRESET ?= dev
BUILD_PACKAGES = g++ cmake ninja-build

.PHONY: test demo fuzz release bench clean

# Builds and runs the tests. PRESET=sanitize and PRESET=32-bit are the other two ways to run them.
PACKAGES_sanitize = clang libclang-rt-dev llvm
PACKAGES_32-bit = g++-multilib googletest qemu-user
test:
	tools/install-missing $(BUILD_PACKAGES) libgmock-dev $(PACKAGES_$(PRESET))
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET) -j $(JOBS)
	ctest --preset $(PRESET) -j $(JOBS)

# Replicates a catalogue between two processes.
demo:
	tools/install-missing $(BUILD_PACKAGES) libgmock-dev
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS) --target replicate
	build/dev/examples/replicate

# Runs each fuzzer for that many seconds. To replay a failure, give the fuzzer the file it saved.
FUZZ_SECONDS ?= 20
fuzz:
	tools/install-missing $(BUILD_PACKAGES) $(PACKAGES_sanitize)
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	fuzz/run link -max_total_time=$(FUZZ_SECONDS)
	fuzz/run text -max_total_time=$(FUZZ_SECONDS)

# Builds the optimised libraries, ready for `cmake --install build/release`. RELEASE_FLAGS are more
# options for cmake: CI gives -DCMAKE_COMPILE_WARNING_AS_ERROR=ON.
RELEASE_FLAGS ?=
release:
	tools/install-missing $(BUILD_PACKAGES)
	cmake --preset release $(RELEASE_FLAGS)
	cmake --build --preset release -j $(JOBS)

# Measures the optimised libraries. BENCH_FLAGS are Google Benchmark's.
BENCH_FLAGS ?= --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
bench:
	tools/install-missing $(BUILD_PACKAGES) libbenchmark-dev
	cmake --preset release -DZORVA_BENCHMARKS=ON $(RELEASE_FLAGS)
	cmake --build --preset release -j $(JOBS)
	bench/run build/release/bench/zorva_bench $(BENCH_FLAGS)

clean:
	rm -rf build
