# A thin layer over CMake: `make` builds build/tamsetup and build/tamrkcfg, `make run` starts
# the editor on ./tamrk.inf, `make test` builds the sanitized test build and runs every test,
# `make deb` builds the Debian package into build-deb/src and checks it with lintian.
BUILD      ?= build
TEST_BUILD ?= build-test
FUZZ_BUILD ?= build-fuzz
BENCH_BUILD ?= build-bench
I386_BUILD ?= build-i386
FALLBACK_BUILD ?= build-fallbacks
ARCHES_BUILD ?= build-arches
FALLBACK_CXX ?= clang++
DEB_BUILD  ?= build-deb
FILE       ?= tamrk.inf
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60

BUILD_PACKAGES = cmake make g++ pkg-config libncurses-dev
TEST_PACKAGES  = $(BUILD_PACKAGES) libgtest-dev libvterm-dev python3 help2man ncurses-term locales \
                 git ansible-core clang
FUZZ_PACKAGES  = $(BUILD_PACKAGES) clang libclang-rt-dev
BENCH_PACKAGES = $(TEST_PACKAGES) strace git valgrind dialog whiptail
DEB_PACKAGES   = $(BUILD_PACKAGES) debhelper dpkg-dev lintian
ARCH_PACKAGES  = cmake make g++ python3 googletest qemu-user \
                 g++-s390x-linux-gnu g++-arm-linux-gnueabihf g++-aarch64-linux-gnu
# For test-arches: the name, Debian's cross compiler triplet and qemu's name of each.
ARCHES = s390x:s390x-linux-gnu:s390x armhf:arm-linux-gnueabihf:arm arm64:aarch64-linux-gnu:aarch64

.PHONY: all build run test test-i386 test-fallbacks test-arches fuzz bench install deb deb-packages deb-tree format clean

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
	@$(MAKE) --no-print-directory test-i386
	@$(MAKE) --no-print-directory test-fallbacks

# The whole suite again as a 32-bit i386 program (32-bit pointers and long, 64-bit file
# offsets and time), where this machine can run one: scripts/i386-ready installs Debian's
# cross compiler and the i386 libraries, or says why not and the pass is skipped. Built
# without the sanitizers, which would double the time for little more here.
test-i386:
	@if scripts/i386-ready; then \
	    PKG_CONFIG_LIBDIR=/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig \
	    CXX=i686-linux-gnu-g++ cmake -S . -B $(I386_BUILD) -DCMAKE_BUILD_TYPE=Debug \
	        -DTAMSETUP_TESTS=ON -DTAMSETUP_WERROR=ON >/dev/null && \
	    cmake --build $(I386_BUILD) -j$(JOBS) && \
	    cd $(I386_BUILD) && ctest --output-on-failure -j$(JOBS) -LE package; \
	fi

# The suite built as on a system without the calls that safekeeping/system_calls.h can do
# without (unnamed files, path-only directories, open-description locks, extended
# attributes, getrandom), so that the paths such a system takes are tested here; tests of
# what only those calls give skip. Built with clang, warnings as errors, so that the tree
# also stays clean for the other compiler (the main pass is built with CXX, g++ unless
# told; FALLBACK_CXX=g++ where there is no clang), and without the sanitizers, which the
# main pass has.
test-fallbacks:
	CXX=$(FALLBACK_CXX) cmake -S . -B $(FALLBACK_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTAMSETUP_TESTS=ON \
	    -DTAMSETUP_WERROR=ON -DTAMSETUP_PRETEND_MISSING=ON >/dev/null
	cmake --build $(FALLBACK_BUILD) -j$(JOBS)
	cd $(FALLBACK_BUILD) && ctest --output-on-failure -j$(JOBS) -LE package

# tamrkcfg and the settings tests built for big-endian s390x, 32-bit armhf and arm64 with
# Debian's cross compilers and run under qemu-user; then a table of tamrkcfg commands over
# the fuzz corpus and generated files, whose every output, exit code and written byte must
# be the native build's. The comparison is in $(ARCHES_BUILD)/report.txt.
test-arches:
	@scripts/need-packages $(ARCH_PACKAGES)
	cmake -S tests/arches -B $(ARCHES_BUILD)/native >/dev/null
	cmake --build $(ARCHES_BUILD)/native -j$(JOBS)
	cd $(ARCHES_BUILD)/native && ctest --output-on-failure -j$(JOBS)
	@set -e; builds="native=$(ARCHES_BUILD)/native/tamrkcfg"; \
	for entry in $(ARCHES); do \
	    arch=$${entry%%:*}; rest=$${entry#*:}; triplet=$${rest%%:*}; qemu=$${rest#*:}; \
	    echo "== $$arch"; \
	    cmake -S tests/arches -B $(ARCHES_BUILD)/$$arch -DCMAKE_SYSTEM_NAME=Linux \
	        -DCMAKE_SYSTEM_PROCESSOR=$$qemu -DCMAKE_CXX_COMPILER=$$triplet-g++ \
	        "-DCMAKE_CROSSCOMPILING_EMULATOR=qemu-$$qemu;-L;/usr/$$triplet" >/dev/null; \
	    cmake --build $(ARCHES_BUILD)/$$arch -j$(JOBS); \
	    (cd $(ARCHES_BUILD)/$$arch && ctest --output-on-failure -j$(JOBS)); \
	    builds="$$builds $$arch=qemu-$$qemu,-L,/usr/$$triplet:$(ARCHES_BUILD)/$$arch/tamrkcfg"; \
	done; \
	python3 tests/arches/compare_tamrkcfg.py --tree . --jobs $(JOBS) \
	    --report $(ARCHES_BUILD)/report.txt $$builds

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
	@$(MAKE) --no-print-directory deb-tree DEB_TREE=$(DEB_BUILD)/src/tamsetup
	cd $(DEB_BUILD)/src/tamsetup && \
	    DEB_BUILD_OPTIONS="parallel=$(JOBS) $(DEB_BUILD_OPTIONS)" dpkg-buildpackage -b -us -uc
	lintian --fail-on error $(DEB_BUILD)/src/*.changes
	@ls $(DEB_BUILD)/src/*.deb

deb-packages:
	@scripts/need-packages $(DEB_PACKAGES)

# The tree a package is built from, copied to DEB_TREE: the files git tracks or would take
# in a git work tree, else everything but .git and the builds. Copied once, the same tree
# can be built twice while the working tree changes.
deb-tree:
	rm -rf $(DEB_TREE)
	mkdir -p $(DEB_TREE)
	if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then \
	    git ls-files -z --cached --others --exclude-standard | \
	        tar --null -T - --ignore-failed-read -cf - 2>/dev/null; \
	else \
	    tar --exclude='./.git' --exclude='./build' --exclude='./build-*' -cf - .; \
	fi | tar -xf - -C $(DEB_TREE)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD) $(DEB_BUILD) $(I386_BUILD) \
	    $(FALLBACK_BUILD) $(ARCHES_BUILD)
