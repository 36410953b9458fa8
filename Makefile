# The two commands: `make run` and `make test`. CMake and Ninja do the building.
BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_ASAN_GTK ?= build-asan-gtk
JOBS       ?= $(shell nproc)
# Each e2e test runs its own X server and web engine: more at once only adds load and timing noise.
TEST_JOBS  ?= $(shell n=$$(nproc); [ $$n -gt 8 ] && n=8; echo $$n)

.PHONY: all setup build dist portable-archive run test unit-asan gtk-asan e2e bench clean

all: build

setup:
	@tools/setup.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja

build: setup $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# The program folders: build/dist (the program and its resources) and build/portable (the same
# with every library, helper, plug-in and font it needs; see tools/portable/). Incremental.
dist: build
	/usr/bin/python3 tools/portable/make-portable.py $(BUILD)/dist $(BUILD)/portable

VERSION = $(shell grep -m1 '^project' CMakeLists.txt | grep -o 'VERSION [0-9.]*' | cut -d' ' -f2)
PORTABLE_ARCHIVE = $(BUILD)/zelmora-$(VERSION)-x86_64.tar.xz

# The portable folder packed for sending, beside it; unpacks into zelmora-<version>/.
portable-archive: dist
	tar -C $(BUILD) --transform 's,^portable,zelmora-$(VERSION),' \
	  --owner=0 --group=0 --sort=name -cf - portable | xz -T0 -6 > $(PORTABLE_ARCHIVE).tmp
	mv $(PORTABLE_ARCHIVE).tmp $(PORTABLE_ARCHIVE)
	@ls -l $(PORTABLE_ARCHIVE)

# Starts the viewer inside the program folder, on the folder's 1.txt.
run: dist
	cd $(BUILD)/dist && ./zelmora

# Every test: the unit tests under AddressSanitizer and UndefinedBehaviorSanitizer, built
# without the GTK toolkit; the real toolkit under the same sanitizers; then the whole suite
# against the real program: the unit tests, which must pass at once, then the e2e tests. An e2e
# test that fails is run once more: real X input on a loaded machine now and then loses a key
# or a click; a fault fails both runs.
test: dist unit-asan gtk-asan
	cd $(BUILD) && ctest --output-on-failure -j $(TEST_JOBS) --timeout 400 -LE e2e
	cd $(BUILD) && ctest --output-on-failure -j $(TEST_JOBS) --timeout 400 -L e2e --repeat until-pass:2

unit-asan: setup
	cmake -S . -B $(BUILD_ASAN) -G Ninja -DZELMORA_GTK=OFF -DZELMORA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	cd $(BUILD_ASAN) && ctest --output-on-failure -j $(JOBS) --timeout 300

# The real toolkit under the sanitizers: the GTK component tests and a smoke run of the
# program on a private display. Leaks the libraries keep for the process's life are
# suppressed by tools/sanitizers/lsan-gtk.supp (the reason beside each rule); the full
# unwinder lets those rules see the libraries' frames.
gtk-asan: setup
	cmake -S . -B $(BUILD_ASAN_GTK) -G Ninja -DZELMORA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(BUILD_ASAN_GTK) -j $(JOBS)
	cd $(BUILD_ASAN_GTK) && \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tools/sanitizers/lsan-gtk.supp:print_suppressions=0 \
	  ASAN_OPTIONS=fast_unwind_on_malloc=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(TEST_JOBS) --timeout 400 -L 'gtk-component|sanitized'

# Only the e2e tests (a private Xvfb display each).
e2e: dist
	cd $(BUILD) && ctest --output-on-failure -L e2e -j $(TEST_JOBS)

# Figures, not pass/fail: see bench/README.md.
bench: build
	cmake --build $(BUILD) --target bench

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_ASAN_GTK)
