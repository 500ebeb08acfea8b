# The commands of a fresh machine: `make demo`, `make test` and `make unit`.
BUILD_DIR ?= build
SANITIZE_BUILD_DIR ?= build-sanitize
JOBS ?= $(shell nproc)
export BUILD_DIR SANITIZE_BUILD_DIR JOBS

.PHONY: demo test unit

demo:
	@scripts/install-deps
	@scripts/build "$(BUILD_DIR)"
	@scripts/demo "$(BUILD_DIR)"

# Every lane: unit, system, screen, stress and fuzz tests, then the unit,
# system and fuzz tests again built with AddressSanitizer and
# UndefinedBehaviorSanitizer in a second build folder.
test:
	@scripts/install-deps
	@scripts/test

# The components' own tests only: the quick run while working.
unit:
	@scripts/install-deps
	@scripts/test unit
