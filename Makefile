# The two commands: `make test` (everything, from a fresh machine) and `make demo`.
# Each target installs only what it needs: `make host` builds no win32 library and
# `make win32` needs no fuzz toolchain.
.PHONY: test demo deps host win32 fuzz bench clean
# One target at a time: apt must not run twice at once, and each build is parallel itself.
.NOTPARALLEL:

SHELL := /bin/bash
DEPS_PREFIX_FILE := build/.deps-prefix

# The win32 libraries from the dependency cache (built there once per machine).
deps:
	@bash deps/install-tools.sh win32
	@mkdir -p build && bash deps/build-deps.sh > $(DEPS_PREFIX_FILE).tmp && mv $(DEPS_PREFIX_FILE).tmp $(DEPS_PREFIX_FILE)

host:
	@bash deps/install-tools.sh host
	cmake --preset host >/dev/null
	cmake --build --preset host

win32: deps
	QK_DEPS_PREFIX=$$(cat $(DEPS_PREFIX_FILE)) cmake --preset win32 >/dev/null
	cmake --build --preset win32

fuzz:
	@bash deps/install-tools.sh fuzz
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz

bench:
	@bash deps/install-tools.sh bench
	cmake --preset bench >/dev/null
	cmake --build --preset bench

# The benchmarks are built, not run, so that none of them rots unnoticed.
test: host win32 fuzz bench
	@bash cmake/run-tests.sh host win32 fuzz

demo: win32
	@bash examples/demo.sh

clean:
	rm -rf build
