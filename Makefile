# Thin wrapper around CMake so that the README's commands are one word each.
JOBS ?= $(shell nproc)
BUILD := build
CHECKED := build-checked
PACKAGE := build-package
COVERAGE := build-coverage
GAME_FOLDERS := field console navigation engine opponent frontend solo duel
PREFIX ?= /usr/local
# The packages' builds: the players' programs alone, nothing for the tests, and
# whatever a packager adds in PACKAGE_OPTIONS.
PACKAGE_OPTIONS ?=
PROGRAMS_ONLY := -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DZT_BENCH=OFF \
	-DCPACK_OUTPUT_FILE_PREFIX=$(abspath $(PACKAGE)) $(PACKAGE_OPTIONS)
GAMES_LAYOUT := -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games -DCMAKE_INSTALL_DATADIR=share/games

.PHONY: all configure build play test test-tools checked coverage bench tournament install uninstall package clean

all: build

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# solo from the build looks for its settings as an installed one does: the
# current folder, then the player's own file under ~/.config/zoltrane/, first
# copied there from the default in build/share/zoltrane/. Only the two programs
# are built for it, not the tests.
play: configure
	cmake --build $(BUILD) -j $(JOBS) --target solo duel
	$(BUILD)/bin/solo

# What the tests need beyond playing, all named in one line when any is missing:
# the libraries CMake did not find, tmux, and clang with its sanitizer and
# libFuzzer runtime.
test-tools: build
	@missing=$$(cat $(BUILD)/tests-missing.txt 2>/dev/null); \
	need() { missing="$${missing:+$$missing, }$$1"; }; \
	command -v tmux >/dev/null || need "tmux"; \
	if ! command -v clang++ >/dev/null; then need "clang"; \
	elif ! printf '%s\n' '#include <cstddef>' \
		'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, std::size_t) { return 0; }' | \
		clang++ -fsanitize=fuzzer,address,undefined -x c++ - -o $(BUILD)/runtime-check 2>/dev/null; then \
		need "clang's sanitizer runtime (Debian: libclang-rt-$$(clang++ -dumpversion | cut -d. -f1)-dev)"; \
	fi; \
	rm -f $(BUILD)/runtime-check; \
	if [ -n "$$missing" ]; then echo "make test needs $$missing; README.md names the packages." >&2; exit 1; fi

# Every test twice: the release build, then a clang build under AddressSanitizer
# and UndefinedBehaviorSanitizer that also runs the settings fuzzer for a while.
# The checked tree is built while the release tests run, at a lower priority so
# that it takes only what they leave (its output kept in build/checked.log,
# shown when it fails); the timing test waits until nothing else runs. A test that builds the project again takes its parallelism from
# JOBS too.
CTEST = CMAKE_BUILD_PARALLEL_LEVEL=$(JOBS) ctest --output-on-failure --no-tests=error -j $(JOBS)

test: test-tools
	nice -n 10 $(MAKE) --no-print-directory checked > $(BUILD)/checked.log 2>&1 & checked=$$!; \
	$(CTEST) --test-dir $(BUILD) -LE timing; release=$$?; \
	if ! wait $$checked; then cat $(BUILD)/checked.log; echo "the checked build failed" >&2; exit 1; fi; \
	[ $$release -eq 0 ]
	ctest --test-dir $(BUILD) --output-on-failure -L timing
	$(CTEST) --test-dir $(CHECKED)

checked:
	cmake -S . -B $(CHECKED) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
		-DZT_SANITIZE=ON -DZT_FUZZ=ON
	cmake --build $(CHECKED) -j $(JOBS)

# The unit tests and the catalogue of recordings on a gcc build with coverage
# counters (not the end-to-end tests: they run the programs in a terminal);
# gcovr counts the lines and branches of the game's folders that they ran,
# leaving out the branches only an exception takes. The lines file by file:
# build-coverage/coverage.html.
coverage:
	@command -v gcovr >/dev/null || { echo "make coverage needs gcovr (Debian: gcovr)" >&2; exit 1; }
	cmake -S . -B $(COVERAGE) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=g++ -DZT_BENCH=OFF \
		-DCMAKE_CXX_FLAGS=--coverage -DCMAKE_EXE_LINKER_FLAGS=--coverage
	cmake --build $(COVERAGE) -j $(JOBS)
	find $(COVERAGE) -name '*.gcda' -delete
	ctest --test-dir $(COVERAGE) --output-on-failure --no-tests=error -j $(JOBS) -E '^(e2e|install|tools)[.]'
	gcovr -r . --object-directory $(COVERAGE) --exclude-directories '$(COVERAGE)/CMakeFiles' -j $(JOBS) \
		--exclude-throw-branches \
		$(foreach d,$(GAME_FOLDERS),--filter '$(d)/') \
		--json-summary $(COVERAGE)/coverage.json --html-details $(COVERAGE)/coverage.html
	tools/coverage_by_folder.py $(COVERAGE)/coverage.json $(GAME_FOLDERS)

bench: build
	@if [ -f $(BUILD)/bench-missing.txt ]; then \
		echo "make bench needs $$(cat $(BUILD)/bench-missing.txt)" >&2; exit 1; fi
	for b in $(BUILD)/bench/*_bench; do $$b; done

# Into PREFIX (/usr/local unless given): the programs, their manual pages and
# the default settings files under share/zoltrane/.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# Takes away what the last install from this build put in place, as
# build/install_manifest.txt lists it (give the same DESTDIR as then).
uninstall:
	cmake --build $(BUILD) --target uninstall

# Into build-package/: a .tar.gz of the usual layout (bin/, share/zoltrane/),
# and a .deb of the games layout under /usr.
package:
	cmake -S . -B $(PACKAGE)/tgz $(PROGRAMS_ONLY)
	cmake --build $(PACKAGE)/tgz -j $(JOBS) --target package
	cmake -S . -B $(PACKAGE)/deb $(PROGRAMS_ONLY) $(GAMES_LAYOUT) -DZT_DEB=ON
	cmake --build $(PACKAGE)/deb -j $(JOBS) --target package

# The player's settings live outside the build folders (see play), so this
# takes nothing of theirs.
clean:
	rm -rf $(BUILD) $(CHECKED) $(PACKAGE) $(COVERAGE)

# The computers' tables: strong against classic and against idle and random
# worms, headless and the same from the same seed (tools/tables.sh says which).
tournament: build
	@if [ ! -x $(BUILD)/tools/tournament ]; then \
		echo "make tournament needs GoogleTest (the tool is built with the tests)" >&2; exit 1; fi
	JOBS=$(JOBS) tools/tables.sh $(BUILD)/tools/tournament
