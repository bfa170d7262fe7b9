# The two commands a user needs: `make run` and `make test`. Both install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps configure build run test screenshot test-sanitize fuzz bench clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

run: build
	@scripts/run-demo.sh $(BUILD)

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)

# The whole suite under AddressSanitizer + UndefinedBehaviorSanitizer.
ASAN_BUILD ?= build-asan
test-sanitize: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQUILLMERE_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j$(JOBS)
	@cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan-thirdparty.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j$(JOBS)

# Every fuzz target for FUZZ_SECONDS each (libFuzzer, clang-14, ASan + UBSan).
FUZZ_SECONDS ?= 60
fuzz: deps
	@CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQUILLMERE_FUZZ=ON -DQUILLMERE_TESTS=OFF >/dev/null
	@cmake --build build-fuzz -j$(JOBS)
	@scripts/run-fuzzers.sh build-fuzz $(FUZZ_SECONDS)

# The benchmark suite (release build), then docs/PERFORMANCE.md from its results.
BENCH_REPS ?= 3
bench: deps
	@cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUILLMERE_TESTS=OFF >/dev/null
	@cmake --build build-bench -j$(JOBS) --target bench_all
	@QT_QPA_PLATFORM=offscreen build-bench/bench/quillmere_bench --benchmark_repetitions=$(BENCH_REPS) \
	  --benchmark_report_aggregates_only=true --benchmark_out=build-bench/bench.json \
	  --benchmark_out_format=json
	@python3 scripts/bench-report.py build-bench/bench.json docs/PERFORMANCE.md

# The README's picture of the sample installation's main window.
screenshot: build
	@scripts/screenshot.sh $(BUILD)

clean:
	rm -rf $(BUILD) build-asan build-fuzz build-bench

# The players' folder as an archive, $(BUILD)/quillmere-<version>-Linux.tar.gz: the program, its
# README and (unless DIST_SAMPLE=OFF) the sample collection.
.PHONY: dist
DIST_SAMPLE ?= ON
dist: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DQUILLMERE_INSTALL_SAMPLE=$(DIST_SAMPLE) >/dev/null
	@cmake --build $(BUILD) -j$(JOBS)
	@cd $(BUILD) && cpack -G TGZ
