# The two commands: `make test` (everything, from a fresh machine) and `make demo`.
.PHONY: test demo deps host win32 fuzz bench clean

SHELL := /bin/bash
DEPS_PREFIX_FILE := build/.deps-prefix

deps:
	@bash deps/install-tools.sh
	@mkdir -p build && bash deps/build-deps.sh > $(DEPS_PREFIX_FILE).tmp && mv $(DEPS_PREFIX_FILE).tmp $(DEPS_PREFIX_FILE)

host: deps
	cmake --preset host >/dev/null
	cmake --build --preset host

win32: deps
	QK_DEPS_PREFIX=$$(cat $(DEPS_PREFIX_FILE)) cmake --preset win32 >/dev/null
	cmake --build --preset win32

fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz

bench: deps
	cmake --preset bench >/dev/null
	cmake --build --preset bench

test: host win32 fuzz
	@bash cmake/run-tests.sh host win32 fuzz

demo: win32
	@bash examples/demo.sh

clean:
	rm -rf build
