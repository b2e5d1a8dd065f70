BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all setup configure build run test format-check bench fuzz screenshots install clean windows test-windows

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

# The Windows package, cross-built with mingw against a Qt built once from Debian's source.
windows:
	@scripts/setup windows
	@JOBS=$(JOBS) scripts/windows

# The Windows build's test suites and the packaged program, run under Wine on Xvfb.
test-windows: windows
	@bash tests/wine/run.sh build-windows dist

clean:
	@rm -rf $(BUILD) build-fuzz build-windows dist
