BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all setup configure build run test format-check bench fuzz screenshots install clean

all: build

setup:
	@scripts/setup

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run-program $(BUILD)/veldanox-edit

test: build format-check
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

format-check:
	@scripts/format-check

bench: build
	@scripts/bench $(BUILD)

fuzz: setup
	@scripts/fuzz long

screenshots: build
	@bash tests/x11/tour.sh $(BUILD)/veldanox-edit --screenshots docs

clean:
	@rm -rf $(BUILD) build-fuzz
