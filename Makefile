# The doors into the project: make play, make test, make bench, make fuzz.
BUILD ?= build
BENCH_BUILD ?= build-bench
STATIC_BUILD ?= build-static
JOBS ?= $(shell nproc)
PLAYDIR ?= play
# The unit tests and the fuzz targets under AddressSanitizer and
# UndefinedBehaviorSanitizer (clang); `make fuzz` fuzzes in its own folder.
SAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
SAN_OPTIONS = ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

.PHONY: all deps test-deps build static play test check unit e2e sanitize fuzz bench screenshots clean \
	install package

all: build

# The build needs a compiler, CMake and ncurses only; the test tools come
# with make test (unit, e2e) alone.
deps:
	@scripts/install-deps.sh

test-deps:
	@scripts/install-deps.sh --test

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The door linked fully statically (ncurses, libtinfo, the C++ runtime and the
# C library), for a BBS machine without the libraries: $(STATIC_BUILD)/quillory.
static: deps
	@cmake -S . -B $(STATIC_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_STATIC=ON \
	  -DVANTREL_TESTS=OFF >/dev/null
	@cmake --build $(STATIC_BUILD) -j $(JOBS) --target quillory

# A local call at this terminal, in a work folder holding copies of the
# files in data/ (not the samples in data/example/).
play: build
	@mkdir -p $(PLAYDIR)
	@find data -maxdepth 1 -type f -name '[!.]*' -exec cp -f {} $(PLAYDIR)/ \;
	@cd $(PLAYDIR) && ../$(BUILD)/quillory LOCAL

unit: test-deps
	@$(MAKE) --no-print-directory build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The end-to-end tests mostly wait on the door, so several run at once (each
# in its own folders, with its own tmux server): E2E_JOBS of them, four per
# core up to sixteen.
E2E_JOBS ?= $(shell n=$$(( $$(nproc) * 4 )); [ $$n -gt 16 ] && n=16; echo $$n)
e2e: test-deps
	@$(MAKE) --no-print-directory build
	@QUILLORY=$(abspath $(BUILD))/quillory /usr/bin/python3 -m pytest -q -n $(E2E_JOBS) tests/e2e

# Any sanitizer report fails the run; each fuzz target replays its seeds, so
# an input that once failed stays fixed, then all of them fuzz for about
# FUZZ_SHORT_SECONDS together, so a change that breaks a target's property
# fails the suite too.
FUZZ_SHORT_SECONDS ?= 40
sanitize:
	@scripts/install-deps.sh --fuzz
	@CXX=clang++ cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVANTREL_SANITIZE=ON \
		-DVANTREL_FUZZ=ON >/dev/null
	@cmake --build $(SAN_BUILD) -j $(JOBS)
	@$(SAN_OPTIONS) $(SAN_BUILD)/vantrel_tests --gtest_brief=1
	@$(SAN_OPTIONS) tests/fuzz/run.sh replay $(SAN_BUILD)
	@JOBS=$(JOBS) tests/fuzz/run.sh short $(SAN_BUILD) $(FUZZ_SHORT_SECONDS)

# Checks on the tree itself: each folder includes only the layers below it,
# and the C++ files are as clang-format writes them.
check: test-deps
	@/usr/bin/python3 scripts/check_layers.py
	@scripts/check_format.sh

test: check unit e2e sanitize

# Every fuzz target for FUZZ_SECONDS, JOBS of them at a time.
fuzz:
	@scripts/install-deps.sh --fuzz
	@CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_FUZZ=ON \
		-DVANTREL_TESTS=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@JOBS=$(JOBS) tests/fuzz/run.sh fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Pictures of the shipped display files for the README, drawn from the files
# themselves by ansilove, an ANSI art renderer with the PC's font and colours.
SCREENS := open.dat MENU.DAT 1.DAT 2.DAT 3.DAT H.DAT HELP.DAT Q.DAT
screenshots:
	@scripts/install-deps.sh --screens
	@mkdir -p docs/screens
	@for f in $(SCREENS); do \
	  name=$$(echo $$f | tr A-Z a-z); png=docs/screens/$${name%.dat}.png; \
	  ansilove -q -o $$png data/$$f || exit 1; echo "$$png"; \
	done

# An optimised, headless-ready build of its own and the same linked statically,
# each step measuring both beside a plain C floor (bench/run_bench.py); a
# whole run writes bench/RESULTS.md.
BENCH_FLAGS = -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
	-DCMAKE_C_FLAGS_RELEASE="-O2" -DVANTREL_TESTS=OFF
bench:
	@scripts/install-deps.sh --bench
	@cmake -S . -B $(BENCH_BUILD) $(BENCH_FLAGS) -DVANTREL_BENCH=ON >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS)
	@cmake -S . -B $(BENCH_BUILD)-static $(BENCH_FLAGS) -DVANTREL_STATIC=ON >/dev/null
	@cmake --build $(BENCH_BUILD)-static -j $(JOBS) --target quillory
	@/usr/bin/python3 bench/run_bench.py --build $(BENCH_BUILD) --static-build $(BENCH_BUILD)-static

# make install [PREFIX=/usr/local] [DESTDIR=...]: the program, the shipped
# files in share/quillory, the documents and the manual page.
PREFIX ?= /usr/local
install: build
	@DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package (.deb, installing under /usr) in $(BUILD), made by CPack;
# its dependencies come from dpkg-shlibdeps. Where lintian is installed it
# checks the package, and an error of its fails the target.
package: build
	@scripts/install-deps.sh --package
	@cd $(BUILD) && cpack -G DEB
	@deb=$$(ls -t $(BUILD)/quillory_*.deb | head -n 1); \
	if command -v lintian >/dev/null; then lintian --fail-on error "$$deb" && echo "lintian: $$deb passes"; \
	else echo "lintian is not installed: $$deb is not checked"; fi

clean:
	rm -rf $(BUILD) $(STATIC_BUILD) $(SAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD) $(BENCH_BUILD)-static $(PLAYDIR)
