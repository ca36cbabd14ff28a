# Entry points: `make run` starts the program, `make test` runs the suite, `make bench` the benchmarks.
# Each first installs the Debian packages it needs (scripts/setup.sh) and builds what it runs.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CONFIGURE = cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null

.PHONY: all run test bench clean

all: test

run:
	@scripts/setup.sh run
	@$(CONFIGURE) -DPOSTSW_BUILD_TESTS=OFF -DPOSTSW_BUILD_BENCH=OFF
	@cmake --build $(BUILD_DIR) -j $(JOBS)
	$(BUILD_DIR)/postsw

test:
	@scripts/setup.sh test
	@$(CONFIGURE) -DPOSTSW_BUILD_TESTS=ON -DPOSTSW_BUILD_BENCH=ON
	@cmake --build $(BUILD_DIR) -j $(JOBS)
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: test
	$(BUILD_DIR)/postsw-bench
	$(BUILD_DIR)/postsw-bench-mail

clean:
	rm -rf $(BUILD_DIR)

# `make fuzz` runs each libFuzzer target for FUZZ_SECONDS; `make sanitize` runs the whole suite
# under AddressSanitizer and UndefinedBehaviorSanitizer; `make debug` runs it in a Debug build,
# so that the assertions run. Each has its own build folder.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
SANITIZE_DIR ?= build-sanitize
TSAN_DIR ?= build-tsan
DEBUG_DIR ?= build-debug

.PHONY: fuzz sanitize tsan debug

fuzz:
	@scripts/setup.sh fuzz
	@cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCMAKE_CXX_COMPILER=clang++ \
		-DPOSTSW_FUZZ=ON -DPOSTSW_BUILD_TESTS=OFF -DPOSTSW_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_noticeparsing fuzz_textutil fuzz_messagenotice
	@fuzz/run.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

sanitize:
	@scripts/setup.sh test
	@cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DPOSTSW_SANITIZE=ON \
		-DPOSTSW_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && QT_QPA_PLATFORM=offscreen UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# `make tsan` builds everything under ThreadSanitizer and runs the suites but the window's: the
# system's Qt is not built for ThreadSanitizer, so its widgets' threads would report what they
# do not do (tests/ui labels them "window").
tsan:
	@scripts/setup.sh test
	@cmake -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DPOSTSW_TSAN=ON \
		-DPOSTSW_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(TSAN_DIR) -j $(JOBS)
	cd $(TSAN_DIR) && QT_QPA_PLATFORM=offscreen \
		G_SLICE=always-malloc TSAN_OPTIONS="halt_on_error=1 die_after_fork=0 suppressions=$(CURDIR)/tests/tsan.supp" \
		ctest --output-on-failure -j $(JOBS) -LE window

debug:
	@scripts/setup.sh test
	@cmake -S . -B $(DEBUG_DIR) -DCMAKE_BUILD_TYPE=Debug -DPOSTSW_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(DEBUG_DIR) -j $(JOBS)
	cd $(DEBUG_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
