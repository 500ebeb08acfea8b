# The two commands of a fresh machine: `make demo` and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: demo test

demo:
	@scripts/install-deps
	@scripts/build "$(BUILD_DIR)"
	@scripts/demo "$(BUILD_DIR)"

test:
	@scripts/install-deps
	@scripts/build "$(BUILD_DIR)"
	@cd "$(BUILD_DIR)" && ctest --output-on-failure -j $(JOBS) --timeout 600
