# The doors into the project: make play, make test, make bench.
BUILD ?= build
BENCH_BUILD ?= build-bench
JOBS ?= $(shell nproc)
PLAYDIR ?= play

.PHONY: all deps build play test unit e2e bench clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# A local call at this terminal, in a work folder holding copies of data/.
play: build
	@mkdir -p $(PLAYDIR)
	@cp -f data/* $(PLAYDIR)/
	@cd $(PLAYDIR) && ../$(BUILD)/quillory LOCAL

unit: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

e2e: build
	@QUILLORY=$(abspath $(BUILD))/quillory /usr/bin/python3 -m pytest -q tests/e2e

test: unit e2e

# An optimised, headless-ready build of its own, then one table of every
# measurement beside its references (bench/run_bench.py).
bench:
	@scripts/install-deps.sh --bench
	@cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
	  -DVANTREL_TESTS=OFF -DVANTREL_BENCH=ON >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS)
	@/usr/bin/python3 bench/run_bench.py --build $(BENCH_BUILD)

clean:
	rm -rf $(BUILD) $(PLAYDIR)
