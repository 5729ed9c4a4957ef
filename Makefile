# A thin layer over CMake: `make` builds build/tamsetup and build/tamrkcfg, `make run` starts
# the editor on ./tamrk.inf, `make test` builds the sanitized test build and runs every test,
# `make deb` builds the Debian package into build-deb/src and checks it with lintian.
BUILD      ?= build
TEST_BUILD ?= build-test
FUZZ_BUILD ?= build-fuzz
BENCH_BUILD ?= build-bench
DEB_BUILD  ?= build-deb
FILE       ?= tamrk.inf
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60

BUILD_PACKAGES = cmake make g++ pkg-config libncurses-dev
TEST_PACKAGES  = $(BUILD_PACKAGES) libgtest-dev libvterm-dev python3 help2man ncurses-term locales \
                 git ansible-core
FUZZ_PACKAGES  = $(BUILD_PACKAGES) clang libclang-rt-dev
BENCH_PACKAGES = $(TEST_PACKAGES) strace git valgrind dialog whiptail
DEB_PACKAGES   = $(BUILD_PACKAGES) debhelper dpkg-dev lintian

.PHONY: all build run test fuzz bench install deb deb-packages format clean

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
	    dict=; [ -f fuzz/$$name.dict ] && dict=-dict=fuzz/$$name.dict; \
	    echo "== $$name for $(FUZZ_SECONDS) s"; \
	    $$target -max_total_time=$(FUZZ_SECONDS) $$dict $(FUZZ_BUILD)/corpus/$$name fuzz/corpus/$$name || exit 1; \
	done

bench:
	@scripts/need-packages $(BENCH_PACKAGES)
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DTAMSETUP_BENCH=ON >/dev/null
	cmake --build $(BENCH_BUILD) -j$(JOBS)
	./$(BENCH_BUILD)/bench/tamsetup_bench $(BENCH_ARGS)

# PREFIX=DIR installs under DIR instead of the prefix the build was configured with.
install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

# The Debian package, built from a copy of the tree in $(DEB_BUILD)/src so that neither the
# package's build files nor the .deb land in the tree or beside it; lintian then checks it
# and fails on any error. The files copied are git's (tracked and new ones, not the ignored
# ones), or the whole tree but .git and the build folders where git is not at hand.
deb: deb-packages
	rm -rf $(DEB_BUILD)/src
	mkdir -p $(DEB_BUILD)/src/tamsetup
	if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then \
	    git ls-files -z --cached --others --exclude-standard | \
	        tar --null -T - --ignore-failed-read -cf - 2>/dev/null; \
	else \
	    tar --exclude='./.git' --exclude='./build' --exclude='./build-*' -cf - .; \
	fi | tar -xf - -C $(DEB_BUILD)/src/tamsetup
	cd $(DEB_BUILD)/src/tamsetup && \
	    DEB_BUILD_OPTIONS="parallel=$(JOBS) $(DEB_BUILD_OPTIONS)" dpkg-buildpackage -b -us -uc
	lintian --fail-on error $(DEB_BUILD)/src/*.changes
	@ls $(DEB_BUILD)/src/*.deb

deb-packages:
	@scripts/need-packages $(DEB_PACKAGES)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD) $(DEB_BUILD)
