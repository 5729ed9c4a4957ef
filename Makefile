# A thin layer over CMake: `make` builds build/tamsetup, `make run` starts it on ./tamrk.inf,
# `make test` builds the sanitized test build and runs every test.
BUILD      ?= build
TEST_BUILD ?= build-test
FUZZ_BUILD ?= build-fuzz
BENCH_BUILD ?= build-bench
FILE       ?= tamrk.inf
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60

BUILD_PACKAGES = cmake make g++ pkg-config libncurses-dev
TEST_PACKAGES  = $(BUILD_PACKAGES) libgtest-dev libvterm-dev python3
FUZZ_PACKAGES  = $(BUILD_PACKAGES) clang libclang-rt-dev
BENCH_PACKAGES = $(TEST_PACKAGES) git

.PHONY: all build run test fuzz bench install format clean

all: build

build:
	@scripts/need-packages $(BUILD_PACKAGES)
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD) -j$(JOBS)

run: build
	./$(BUILD)/tamsetup $(FILE)

test:
	@scripts/need-packages $(TEST_PACKAGES)
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTAMSETUP_TESTS=ON \
	    -DTAMSETUP_SANITIZE=ON -DTAMSETUP_WERROR=ON >/dev/null
	cmake --build $(TEST_BUILD) -j$(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j$(JOBS)

fuzz:
	@scripts/need-packages $(FUZZ_PACKAGES)
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DTAMSETUP_SANITIZE=ON -DTAMSETUP_FUZZ=ON >/dev/null
	cmake --build $(FUZZ_BUILD) -j$(JOBS)
	@for target in $(FUZZ_BUILD)/fuzz/fuzz_*; do \
	    [ -x "$$target" ] || continue; \
	    name=$$(basename $$target); \
	    mkdir -p $(FUZZ_BUILD)/corpus/$$name; \
	    echo "== $$name for $(FUZZ_SECONDS) s"; \
	    $$target -max_total_time=$(FUZZ_SECONDS) $(FUZZ_BUILD)/corpus/$$name fuzz/corpus/$$name || exit 1; \
	done

bench:
	@scripts/need-packages $(BENCH_PACKAGES)
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DTAMSETUP_BENCH=ON >/dev/null
	cmake --build $(BENCH_BUILD) -j$(JOBS)
	./$(BENCH_BUILD)/bench/tamsetup_bench $(BENCH_ARGS)

install: build
	cmake --install $(BUILD)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD)
