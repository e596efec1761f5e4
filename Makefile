# Thin wrapper around CMake so that the README's commands are one word each.
JOBS ?= $(shell nproc)
BUILD := build
CHECKED := build-checked

.PHONY: all build play test bench clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

# The settings file beside the program is the player's own: the build copies
# the default only when none is there.
play: build
	cd $(BUILD)/bin && ./solo

# Every test twice: the release build, then a clang build under AddressSanitizer
# and UndefinedBehaviorSanitizer that also runs the settings fuzzer for a while.
test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	cmake -S . -B $(CHECKED) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
		-DZT_SANITIZE=ON -DZT_FUZZ=ON
	cmake --build $(CHECKED) -j $(JOBS)
	ctest --test-dir $(CHECKED) --output-on-failure -j $(JOBS)

bench: build
	for b in $(BUILD)/bench/*_bench; do $$b; done

clean:
	rm -rf $(BUILD) $(CHECKED)
