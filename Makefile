# The project's commands. `make test` is what CI runs.
BUILD    ?= build
FUZZDIR  ?= build-fuzz
JOBS     ?= $(shell nproc)
FUZZ_SECONDS ?= 60
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")

.PHONY: all deps configure build test tidy asan bench fuzz clean run screens

all: build

deps:
	bash scripts/deps

configure: deps
	cmake -S . -B $(BUILD) -G "$(GENERATOR)"

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The terminal against the simulator's demo market, everything under
# $(BUILD)/run/. Without a display it says to use xvfb-run first.
run:
	@bash scripts/run-demo --check-display
	$(MAKE) build
	bash scripts/run-demo $(BUILD)

# The windows and dialogs rendered to PNG files under $(BUILD)/screens/ for
# people to look at (nothing compares them); the real program under Xvfb too
# when xvfb-run is there.
screens: build
	QT_QPA_PLATFORM=offscreen $(BUILD)/tests/shell/zarq_screens $(BUILD)/screens
	QT_QPA_PLATFORM=offscreen $(BUILD)/tests/orders/zarq_order_screens $(BUILD)/screens
	QT_QPA_PLATFORM=offscreen $(BUILD)/tests/admin/zarq_admin_screens $(BUILD)/screens
	QT_QPA_PLATFORM=offscreen $(BUILD)/tests/grids/zarq_grid_screens $(BUILD)/screens
	QT_QPA_PLATFORM=offscreen $(BUILD)/tests/documents/zarq_documents_screens $(BUILD)/screens
	QT_QPA_PLATFORM=offscreen $(BUILD)/tests/documents/zarq_positions_screens $(BUILD)/screens
	QT_QPA_PLATFORM=offscreen $(BUILD)/tests/e2e/zarq_staff_screens $(BUILD)/screens
	@if command -v xvfb-run >/dev/null 2>&1; then \
	  bash scripts/screens-live $(BUILD); \
	else echo "screens: xvfb-run is not installed; the live screens are left out"; fi

# CTest runs with TMPDIR inside the build folder: whatever a crashed test
# leaves stays there (`make clean` removes it), and the last case fails when
# anything is left.
CTEST = QT_QPA_PLATFORM=offscreen TMPDIR=$(abspath $(1))/tmp ctest --test-dir $(1) --output-on-failure -j $(JOBS)

test: build
	$(call CTEST,$(BUILD))

# clang-tidy with the checks of .clang-tidy over our units of the default
# build; fails on the findings listed there as errors. TIDY_ONLY=regex keeps
# the units whose path (from the top folder) it matches; TIDY_SINCE=revision
# the units a change since that revision touches, tests included (the habit
# before every stop: `make tidy TIDY_SINCE=origin/main` or the last commit
# that passed CI).
tidy: build
	python3 scripts/tidy $(BUILD) $(JOBS) "$(TIDY_ONLY)" "$(TIDY_SINCE)"

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
asan: deps
	cmake -S . -B build-asan -G "$(GENERATOR)" -DZARQ_SANITIZE=ON -DZARQ_BENCH=OFF
	cmake --build build-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 $(call CTEST,build-asan)

bench: build
	$(BUILD)/bench/zarq_bench --benchmark_counters_tabular=true
	$(BUILD)/bench/zarq_grid_bench --benchmark_counters_tabular=true
	$(BUILD)/bench/zarq_dbexport_bench --benchmark_counters_tabular=true
	$(BUILD)/tests/trade/trade_bench
	ZARQ_TRADE_STRESS_SECONDS=60 $(BUILD)/tests/trade/trade_tests --gtest_filter=MultiProcessTest.StressRun
	ZARQ_TRADE_KILL_ROUNDS=300 $(BUILD)/tests/trade/trade_tests --gtest_filter=KilledWriters.*

# libFuzzer under ASan/UBSan; each target runs FUZZ_SECONDS over a copy of its
# corpus. Every target runs even after a finding (its input is kept in
# $(FUZZDIR)/artifacts/); the run fails at the end naming the targets that found one.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZDIR) -G "$(GENERATOR)" -DZARQ_FUZZ=ON -DZARQ_SANITIZE=ON -DZARQ_BENCH=OFF
	cmake --build $(FUZZDIR) -j $(JOBS) --target fuzz_targets
	@failed=""; mkdir -p $(FUZZDIR)/artifacts; \
	for t in $$(ls fuzz/*_fuzz.cpp | xargs -n1 basename | sed 's/\.cpp$$//'); do \
	  mkdir -p $(FUZZDIR)/corpus/$$t; cp -n fuzz/corpus/$$t/* $(FUZZDIR)/corpus/$$t/ 2>/dev/null; \
	  echo "== $$t for $(FUZZ_SECONDS)s"; \
	  $(FUZZDIR)/fuzz/$$t -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=$(FUZZDIR)/artifacts/$$t- $(FUZZDIR)/corpus/$$t || failed="$$failed $$t"; \
	done; \
	if [ -n "$$failed" ]; then echo "fuzz: findings in:$$failed (inputs in $(FUZZDIR)/artifacts/)"; exit 1; fi

clean:
	rm -rf $(BUILD) $(FUZZDIR) build-asan
