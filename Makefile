BUILD ?= build
# One compile job per core, as far as the free memory holds them (scripts/jobs).
JOBS ?= $(shell scripts/jobs)
# make install and make uninstall; DESTDIR, for a staged install, is taken from the environment too.
PREFIX ?= /usr/local

.PHONY: all setup setup-test configure build run test format-check bench bench-x fuzz package \
	portable test-portable-root screenshots install uninstall clean windows test-windows

all: build

# make run needs only what builds and runs the program; the test tools come with make test.
setup:
	@scripts/setup run

setup-test:
	@scripts/setup test

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja >/dev/null

# The program and what it installs; no test, benchmark or fuzz target.
build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Without a display the program says so itself.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target veldanox-edit
	@$(BUILD)/veldanox-edit

test: setup-test configure format-check
	@cmake --build $(BUILD) -j $(JOBS) --target all veldanox_tests
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

format-check: setup-test
	@scripts/format-check

# The sizes in MiB: make bench SIZES="1 20 200 1000"
SIZES ?= 1 20 256
bench: setup-test configure
	@cmake --build $(BUILD) -j $(JOBS) --target veldanox-edit veldanox_bench
	@scripts/bench $(BUILD) $(SIZES)

# A player's run on a private X server against a minimal Qt program doing the same.
bench-x: setup-test configure
	@cmake --build $(BUILD) -j $(JOBS) --target veldanox-edit veldanox_bench
	@scripts/bench-x $(BUILD)

fuzz: setup-test
	@scripts/fuzz long

# The Debian package in $(BUILD)-deb, built as Debian builds one: its flags, no tests (scripts/package).
package: setup
	@JOBS=$(JOBS) scripts/package $(BUILD)-deb

# The archive for Linux systems other than Debian, in dist/: the package's build, with Debian's Qt
# (scripts/portable).
portable: setup
	@JOBS=$(JOBS) scripts/portable $(BUILD)-deb

# That archive in a fresh minimal Debian root with the X and font libraries but no Qt.
test-portable-root: portable
	@scripts/setup portable-root
	@bash tests/x11/portable_root.sh dist

install: build
	@DESTDIR="$(DESTDIR)" scripts/install install $(BUILD) "$(PREFIX)"

uninstall:
	@DESTDIR="$(DESTDIR)" scripts/install uninstall $(BUILD) "$(PREFIX)"

screenshots: setup-test configure
	@cmake --build $(BUILD) -j $(JOBS) --target veldanox-edit
	@bash tests/x11/tour.sh $(BUILD)/veldanox-edit --screenshots docs

# The Windows package, cross-built with mingw against a Qt built once from Debian's source.
windows:
	@scripts/setup windows
	@JOBS=$(JOBS) scripts/windows

# The Windows build's test suites and the packaged program, run under Wine on Xvfb.
test-windows: windows
	@bash tests/wine/run.sh build-windows dist

clean:
	@rm -rf $(BUILD) $(BUILD)-deb build-fuzz build-windows dist
