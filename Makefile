# make run  : install what is missing, build, start the program on the demo database
# make test : install what is missing, build with sanitizers, run every test headless
# make bench: build optimised and run the benchmarks

BUILD      ?= build
TEST_BUILD ?= build-test
JOBS       ?= $(shell nproc)

DEBIAN_PACKAGES = cmake ninja-build g++ pkg-config \
	qt6-base-dev qt6-base-dev-tools libgl-dev libqscintilla2-qt6-dev \
	libsqlite3-dev libgtest-dev libgmock-dev libbenchmark-dev \
	fonts-dejavu-core xauth xvfb

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: deps build run test test-build bench clean

deps:
	@missing=""; \
	for p in $(DEBIAN_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -qq && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLSQLED_TESTS=OFF

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/plsqled

$(TEST_BUILD)/build.ninja:
	cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPLSQLED_SANITIZE=ON -DPLSQLED_BENCH=OFF

test-build: deps $(TEST_BUILD)/build.ninja
	cmake --build $(TEST_BUILD) -j $(JOBS)

test: test-build
	cd $(TEST_BUILD) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

# Every benchmark's figures, then the table of figures against their floors and goals;
# `make bench BENCHES="sim_bench txn_bench"` runs only those.
bench: build
	@bench/table.sh $(BUILD)/bench $(BENCHES)

clean:
	rm -rf $(BUILD) $(TEST_BUILD)
