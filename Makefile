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

# The benchmark suite (release build), then docs/PERFORMANCE.md from its results. The searches run
# again under en_US.UTF-8, from a locale generated into the build folder when the system has none.
BENCH_REPS ?= 3
bench: deps
	@cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUILLMERE_TESTS=OFF >/dev/null
	@cmake --build build-bench -j$(JOBS) --target bench_all
	@[ -d build-bench/locale/en_US.UTF-8 ] || { mkdir -p build-bench/locale && \
	  localedef -i en_US -f UTF-8 build-bench/locale/en_US.UTF-8 || true; }
	@QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 build-bench/bench/quillmere_bench \
	  --benchmark_repetitions=$(BENCH_REPS) --benchmark_report_aggregates_only=true \
	  --benchmark_out=build-bench/bench.json --benchmark_out_format=json
	@QT_QPA_PLATFORM=offscreen LOCPATH=$(CURDIR)/build-bench/locale LC_ALL=en_US.UTF-8 \
	  build-bench/bench/quillmere_bench --benchmark_filter=BM_Search \
	  --benchmark_repetitions=$(BENCH_REPS) --benchmark_report_aggregates_only=true \
	  --benchmark_out=build-bench/bench-en_US.json --benchmark_out_format=json
	@python3 scripts/bench-report.py build-bench/bench.json docs/PERFORMANCE.md \
	  build-bench/bench-en_US.json

# The README's picture of the sample installation's main window.
screenshot: build
	@scripts/screenshot.sh $(BUILD)

clean:
	rm -rf $(BUILD) build-asan build-fuzz build-bench
