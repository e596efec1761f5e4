# Thin wrapper around CMake so that the README's commands are one word each.
JOBS ?= $(shell nproc)
BUILD := build
CHECKED := build-checked
PACKAGE := build-package
COVERAGE := build-coverage
GAME_FOLDERS := field console journal terminal scripted navigation engine opponent frontend solo duel
# PREFIX: where make install puts the game; unset, the build's own prefix
# (CMAKE_INSTALL_PREFIX as configured, /usr/local unless given).
# MAINTAINER: the .deb's "Name <address>"; unset, a placeholder the build warns of.
# PACKAGE_OPTIONS: more CMake options for the packages' builds, apart by spaces.

# Every value given to make goes to the shell as one word of its own, whatever
# it holds: a space, a quote or a ";" in it runs nothing.
quote = '$(subst ','\'',$(1))'
# The packages land in build-package/ whatever folder their builds run in.
absolute = $(if $(filter /%,$(firstword $(1))),,$(CURDIR)/)$(1)

# The packages' builds: the players' programs alone, nothing for the tests, and
# whatever a packager adds.
PROGRAMS_ONLY = -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DZT_BENCH=OFF \
	-DCPACK_OUTPUT_FILE_PREFIX=$(call quote,$(call absolute,$(PACKAGE))) \
	$(if $(MAINTAINER),-DCPACK_DEBIAN_PACKAGE_MAINTAINER=$(call quote,$(MAINTAINER))) \
	$(foreach option,$(PACKAGE_OPTIONS),$(call quote,$(option)))
GAMES_LAYOUT := -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games -DCMAKE_INSTALL_DATADIR=share/games
build_dir = $(call quote,$(BUILD))
checked_dir = $(call quote,$(CHECKED))
coverage_dir = $(call quote,$(COVERAGE))
jobs = $(call quote,$(JOBS))

.PHONY: all configure build play test test-tools checked coverage bench tournament install uninstall package clean

all: build

configure:
	cmake -S . -B $(build_dir) -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(build_dir) -j $(jobs)

# solo from the build looks for its settings as an installed one does: the
# current folder, then the player's own file under ~/.config/zoltrane/, first
# copied there from the default in build/share/zoltrane/. Only the two programs
# are built for it, not the tests.
play: configure
	cmake --build $(build_dir) -j $(jobs) --target solo duel
	$(build_dir)/bin/solo

# What the tests need beyond playing, all named in one line when any is missing:
# the libraries CMake did not find, tmux, and clang with its sanitizer and
# libFuzzer runtime.
test-tools: configure
	@missing=$$(cat $(build_dir)/tests-missing.txt 2>/dev/null); \
	need() { missing="$${missing:+$$missing, }$$1"; }; \
	command -v tmux >/dev/null || need "tmux"; \
	if ! command -v clang++ >/dev/null; then need "clang"; \
	elif ! printf '%s\n' '#include <cstddef>' \
		'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, std::size_t) { return 0; }' | \
		clang++ -fsanitize=fuzzer,address,undefined -x c++ - -o $(build_dir)/runtime-check 2>/dev/null; then \
		need "clang's sanitizer runtime (Debian: libclang-rt-$$(clang++ -dumpversion | cut -d. -f1)-dev)"; \
	fi; \
	rm -f $(build_dir)/runtime-check; \
	if [ -n "$$missing" ]; then echo "make test needs $$missing; README.md names the packages." >&2; exit 1; fi

# Every test twice: the release build, and a clang build under AddressSanitizer
# and UndefinedBehaviorSanitizer that also runs the settings fuzzer for a while.
# The two trees are built side by side, and their tests run side by side (the
# checked build's output kept in build/checked.log and shown after the release
# tests'): most of both suites wait on a terminal, not on a processor, and the
# longest, a match to its time limit, lasts a minute whatever the machine. The
# timing test waits until nothing else runs. A test that builds the project
# again takes its parallelism from JOBS too.
CTEST = CMAKE_BUILD_PARALLEL_LEVEL=$(jobs) ctest --output-on-failure --no-tests=error -j $(jobs)

test: test-tools
	{ $(MAKE) --no-print-directory checked || { echo "the checked build failed"; exit 1; }; \
	  $(CTEST) --test-dir $(checked_dir) -LE timing; } > $(build_dir)/checked.log 2>&1 & checked=$$!; \
	cmake --build $(build_dir) -j $(jobs) && $(CTEST) --test-dir $(build_dir) -LE timing; release=$$?; \
	wait $$checked; checked=$$?; \
	echo "== the checked build's tests (build/checked.log)"; cat $(build_dir)/checked.log; \
	[ $$release -eq 0 ] && [ $$checked -eq 0 ]
	ctest --test-dir $(build_dir) --output-on-failure -L timing

checked:
	cmake -S . -B $(checked_dir) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
		-DZT_SANITIZE=ON -DZT_FUZZ=ON
	cmake --build $(checked_dir) -j $(jobs)

# The unit tests and the catalogue of recordings on a gcc build with coverage
# counters (not the end-to-end tests: they run the programs in a terminal);
# gcovr counts the lines and branches of the game's folders that they ran,
# leaving out the branches only an exception takes. The lines file by file:
# build-coverage/coverage.html.
coverage:
	@command -v gcovr >/dev/null || { echo "make coverage needs gcovr (Debian: gcovr)" >&2; exit 1; }
	cmake -S . -B $(coverage_dir) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=g++ -DZT_BENCH=OFF \
		-DCMAKE_CXX_FLAGS=--coverage -DCMAKE_EXE_LINKER_FLAGS=--coverage
	cmake --build $(coverage_dir) -j $(jobs)
	find $(coverage_dir) -name '*.gcda' -delete
	ctest --test-dir $(coverage_dir) --output-on-failure --no-tests=error -j $(jobs) -E '^(e2e|install|tools)[.]'
	gcovr -r . --object-directory $(coverage_dir) --exclude-directories $(coverage_dir)/CMakeFiles -j $(jobs) \
		--exclude-throw-branches \
		$(foreach d,$(GAME_FOLDERS),--filter '$(d)/') \
		--json-summary $(coverage_dir)/coverage.json --html-details $(coverage_dir)/coverage.html
	tools/coverage_by_folder.py $(coverage_dir)/coverage.json $(GAME_FOLDERS)

bench: build
	@if [ -f $(build_dir)/bench-missing.txt ]; then \
		echo "make bench needs $$(cat $(build_dir)/bench-missing.txt)" >&2; exit 1; fi
	for b in $(build_dir)/bench/*_bench; do "$$b"; done

# Into PREFIX, or the prefix the build was configured with: the programs, their
# manual pages and the default settings files under share/zoltrane/. Only what
# is installed is built for it, none of the tests.
install: configure
	cmake --build $(build_dir) -j $(jobs) --target to_install
	cmake --install $(build_dir) $(if $(PREFIX),--prefix $(call quote,$(PREFIX)))

# Takes away what the last install from this build put in place, as
# build/install_manifest.txt lists it and as it still is (give the same DESTDIR
# as then); anything changed since is left and named.
uninstall:
	cmake --build $(build_dir) --target uninstall

# Into build-package/: a .tar.gz of the usual layout (bin/, share/zoltrane/),
# and a .deb of the games layout under /usr.
package:
	cmake -S . -B $(call quote,$(PACKAGE)/tgz) $(PROGRAMS_ONLY)
	cmake --build $(call quote,$(PACKAGE)/tgz) -j $(jobs) --target package
	cmake -S . -B $(call quote,$(PACKAGE)/deb) $(PROGRAMS_ONLY) $(GAMES_LAYOUT) -DZT_DEB=ON
	cmake --build $(call quote,$(PACKAGE)/deb) -j $(jobs) --target package

# The player's settings live outside the build folders (see play), so this
# takes nothing of theirs.
clean:
	rm -rf $(build_dir) $(checked_dir) $(call quote,$(PACKAGE)) $(coverage_dir)

# The computers' tables: strong against classic and against idle and random
# worms, headless and the same from the same seed (tools/tables.sh says which).
tournament: build
	@if [ ! -x $(build_dir)/tools/tournament ]; then \
		echo "make tournament needs GoogleTest (the tool is built with the tests)" >&2; exit 1; fi
	JOBS=$(jobs) tools/tables.sh $(build_dir)/tools/tournament
