# The doors into the project: make play, make test, make bench.
BUILD ?= build
JOBS ?= $(shell nproc)
PLAYDIR ?= play

.PHONY: all deps build play test unit e2e bench screenshots clean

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

clean:
	rm -rf $(BUILD) $(PLAYDIR)
