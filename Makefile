# The project's commands. `make test` is what CI runs.
BUILD    ?= build
FUZZDIR  ?= build-fuzz
JOBS     ?= $(shell nproc)
FUZZ_SECONDS ?= 60
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")

.PHONY: all deps configure build test asan bench fuzz clean

all: build

deps:
	bash scripts/deps

configure: deps
	cmake -S . -B $(BUILD) -G "$(GENERATOR)"

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
asan: deps
	cmake -S . -B build-asan -G "$(GENERATOR)" -DZARQ_SANITIZE=ON -DZARQ_BENCH=OFF
	cmake --build build-asan -j $(JOBS)
	cd build-asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/bench/zarq_bench --benchmark_counters_tabular=true
	$(BUILD)/tests/trade/trade_bench
	ZARQ_TRADE_STRESS_SECONDS=60 $(BUILD)/tests/trade/trade_tests --gtest_filter=MultiProcessTest.StressRun

# libFuzzer under ASan/UBSan; each target runs FUZZ_SECONDS over a copy of its corpus.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZDIR) -G "$(GENERATOR)" -DZARQ_FUZZ=ON -DZARQ_SANITIZE=ON -DZARQ_BENCH=OFF
	cmake --build $(FUZZDIR) -j $(JOBS) --target fuzz_targets
	@for t in $$(ls fuzz/*_fuzz.cpp | xargs -n1 basename | sed 's/\.cpp$$//'); do \
	  mkdir -p $(FUZZDIR)/corpus/$$t; cp -n fuzz/corpus/$$t/* $(FUZZDIR)/corpus/$$t/ 2>/dev/null; \
	  echo "== $$t for $(FUZZ_SECONDS)s"; \
	  $(FUZZDIR)/fuzz/$$t -max_total_time=$(FUZZ_SECONDS) $(FUZZDIR)/corpus/$$t || exit 1; \
	done

clean:
	rm -rf $(BUILD) $(FUZZDIR) build-asan
