# The two commands a user needs: `make run` and `make test`. Both install what is missing first.
# Every target builds one configuration of CMakePresets.json: default (build/), sanitize
# (build-asan/), fuzz (build-fuzz/) or bench (build-bench/).
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test screenshot test-sanitize fuzz bench clean

all: build

deps:
	@scripts/install-deps.sh build

configure: deps
	@cmake --preset default >/dev/null

build: configure
	@cmake --build --preset default -j$(JOBS)

run: build
	@scripts/install-deps.sh display
	@scripts/run-demo.sh build

test: build
	@ctest --preset default -j$(JOBS)

# The whole suite under AddressSanitizer + UndefinedBehaviorSanitizer.
test-sanitize: deps
	@cmake --preset sanitize >/dev/null
	@cmake --build --preset sanitize -j$(JOBS)
	@ctest --preset sanitize -j$(JOBS)

# Every fuzz target for FUZZ_SECONDS each (libFuzzer, clang-14, ASan + UBSan).
FUZZ_SECONDS ?= 60
fuzz: deps
	@scripts/install-deps.sh fuzz
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j$(JOBS)
	@scripts/run-fuzzers.sh build-fuzz $(FUZZ_SECONDS)

# The benchmark suite (release build), then docs/PERFORMANCE.md from its results. The searches run
# again under en_US.UTF-8, from a locale generated into the build folder when the system has none.
BENCH_REPS ?= 3
bench: deps
	@scripts/install-deps.sh bench
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench -j$(JOBS)
	@[ -d build-bench/locale/en_US.UTF-8 ] || { mkdir -p build-bench/locale && \
	  localedef -i en_US -f UTF-8 build-bench/locale/en_US.UTF-8 || true; }
	@LC_ALL=C.UTF-8 build-bench/bench/quillmere_bench \
	  --benchmark_repetitions=$(BENCH_REPS) --benchmark_report_aggregates_only=true \
	  --benchmark_out=build-bench/bench.json --benchmark_out_format=json
	@LOCPATH=$(CURDIR)/build-bench/locale LC_ALL=en_US.UTF-8 \
	  build-bench/bench/quillmere_bench --benchmark_filter=BM_Search \
	  --benchmark_repetitions=$(BENCH_REPS) --benchmark_report_aggregates_only=true \
	  --benchmark_out=build-bench/bench-en_US.json --benchmark_out_format=json
	@python3 scripts/bench-report.py build-bench/bench.json docs/PERFORMANCE.md \
	  build-bench/bench-en_US.json

# The README's picture of the sample installation's main window.
screenshot: build
	@scripts/screenshot.sh build

clean:
	rm -rf build build-asan build-fuzz build-bench build-dist

# The players' folder as an archive, build-dist/quillmere-<version>-Linux.tar.gz: the program with
# the Qt runtime it needs (so it runs where Qt is not installed), its README and (unless
# DIST_SAMPLE=OFF) the sample collection. Built in a folder of its own, so build/ keeps its
# configuration.
.PHONY: dist test-dist
DIST_SAMPLE ?= ON
dist: deps
	@cmake -S . -B build-dist -DCMAKE_BUILD_TYPE=Release -DQUILLMERE_TESTS=OFF \
	  -DQUILLMERE_BUNDLE_QT=ON -DQUILLMERE_INSTALL_SAMPLE=$(DIST_SAMPLE) >/dev/null
	@cmake --build build-dist -j$(JOBS)
	@cd build-dist && cpack -G TGZ

# The archive unpacked elsewhere and started on a virtual X server and on a headless Wayland
# compositor: no Qt library and no plugin may come from outside its folder.
test-dist: dist
	@scripts/install-deps.sh display
	@scripts/test-dist.sh build-dist
