# Front door of the build: `make demo` runs the diagnostic on the default
# simulated PC, `make test` builds and runs every test. Both first install
# the Debian packages listed in deps/*.txt that are missing.

SHELL := /bin/bash
.SHELLFLAGS := -eo pipefail -c

JOBS ?= $(shell n=$$(nproc); echo $$(( n < 8 ? n : 8 )))
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
MAKEFILES_BUILD ?= build-makefiles

SIM := $(BUILD)/sim/cli/zeltra-sim

GUEST := $(BUILD)/linux-guest
FUZZ_SECONDS ?= 20

PACKAGE_BUILD ?= build-package

.PHONY: all deps build guest demo docs test test-sanitize test-makefiles test-valgrind fuzz package check-package format format-check clean

all: build

deps:
	./scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -G Ninja
	cmake --build $(BUILD) -j $(JOBS)

# The run works in $(BUILD)/demo, where it keeps its TALVIREN.CFG; the
# report's CP866 text is shown converted to UTF-8.
demo: build
	mkdir -p $(BUILD)/demo
	cd $(BUILD)/demo && $(abspath $(SIM)) --encoding utf8

# The picture on the front page: the typical PC's loopback test on COM1. A
# test fails when it is not what zeltra-sim draws today.
docs: build
	mkdir -p $(BUILD)/docs
	cd $(BUILD)/docs && $(abspath $(SIM)) --encoding cp866 --machine typical --svg-ports COM1 \
	  --svg-phases loopback:COM1 --svg $(abspath docs/typical-com1-loopback.svg) > /dev/null

# The kernel the QEMU test boots, fetched once into $(GUEST) (about 70 MB).
guest: deps
	tests/linux/prepare-guest.sh $(GUEST)

test: build guest
	ZELTRA_REQUIRE_QEMU_GUEST=1 ZELTRA_REQUIRE_EMULATORS=1 ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Every test again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DZELTRA_SANITIZE=ON -DZELTRA_BUILD_BENCH=OFF
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

# The project with CMake's default generator (Unix Makefiles), as someone
# who types the plain cmake commands gets it; the tests that need no
# emulator guest run there as well.
test-makefiles: deps
	cmake -S . -B $(MAKEFILES_BUILD) -DZELTRA_BUILD_BENCH=OFF
	cmake --build $(MAKEFILES_BUILD) -j $(JOBS)
	ctest --test-dir $(MAKEFILES_BUILD) --output-on-failure -j $(JOBS)

# Every test program of the normal build under valgrind memcheck; logs in
# $(BUILD)/valgrind/.
test-valgrind: build
	./scripts/valgrind-tests --build $(BUILD) -j $(JOBS)

# Every fuzz target for FUZZ_SECONDS each (scripts/fuzz 3600 for a long run).
fuzz: deps
	scripts/fuzz $(FUZZ_SECONDS)

# The Debian package, built in $(PACKAGE_BUILD)/ (a release build of its own).
package: deps
	scripts/build-deb $(PACKAGE_BUILD)

# Builds the package, checks it with lintian, installs it, runs the installed
# programs and removes it again (as root).
check-package: deps
	scripts/check-deb $(PACKAGE_BUILD)

format:
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i

# Fails, naming each place, where a tracked source differs from the style.
format-check: deps
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(MAKEFILES_BUILD) $(PACKAGE_BUILD) build-fuzz
