# Orvel: build and test entry points. Each target installs what it needs
# (scripts/install-deps, a quick no-op once everything is there; the native
# builds also build and test the command-line tool, hence the tool group),
# configures its own build directory under build/, builds and runs the suite
# with ctest.
#
#   make test         native x86-64 build (g++), build/native
#   make test-i386    32-bit x86 Linux build (-m32), build/i386
#   make test-win32   32-bit Windows build (MinGW-w64, Orvel.dll) run under Wine, build/win32
#   make test-asan    native build under AddressSanitizer + UBSan, build/asan
#   make test-clang   native build with clang++, build/clang
#   make test-all     all of the above
#   make build        native build only
#   make format       clang-format the sources and tests in place
#   make format-check list the files that clang-format would change
#   make bench        benchmarks (Release, -O2) against protobuf and the decode floor, build/bench
#   make bench-inkml  the tool's InkML conversions on 100,000 traces, build/bench
#   make bench-incremental  the incremental reader in 4 KiB and 64-byte chunks, and a 70 MB page through a pipe
#   make bench-datasets  the data-set importers against their floors, -j, memory
#   make bench-geometry  the geometry operations beside plain loops, and the queries, build/bench
#   make package      Debian package of the native build, checked, build/native/packages
#   make install-check  the README's Install commands (g++ and clang, Release) and hosts against them
#   make demo         the orvel tool on the sample: build/sample.orvel, its dump, build/sample.svg and .png
#   make fuzz         each libFuzzer target for FUZZ_SECONDS (300), build/fuzz; fuzz-smoke: 60 s
#   make test-valgrind  native suite under valgrind memcheck, errors fatal, build/valgrind
#   make test-python  the Python package: its pytest suite, and the README's pip install in a venv
#   make wasm         WebAssembly build with emscripten (emcmake), build/wasm: the npm package
#   make test-readme  every command block of the README and the docs it links, in a fresh copy, build/readme
#   make test-float-sweep  the WebAssembly float text against std::to_chars for every float
#   make test-wasm    the C++ suite of the WebAssembly build under Node, the npm package's tests
#                     and the viewer's in headless Chromium
#   make dotnet       the .NET binding (Mono), its example and the NuGet package, build/dotnet
#   make test-dotnet  the binding's NUnit tests under Mono, the example, the package's files checked
#   make bench-dotnet the binding's Read and Write against the native bulk calls on the ink page
#   make clean        remove build/

SHELL := /bin/bash
MAKEFLAGS += --no-print-directory
.SHELLFLAGS := -euo pipefail -c

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE ?= cmake
CTEST ?= ctest
BUILD_TYPE ?= RelWithDebInfo
# Extra arguments for every configure step, e.g. CMAKE_ARGS=-DORVEL_WERROR=OFF
CMAKE_ARGS ?=
# The project's own builds treat warnings as errors (ORVEL_WERROR is off for
# anyone who configures with plain cmake); CMAKE_ARGS come last and may undo it.
CONFIGURE_ARGS = -DORVEL_WERROR=ON $(CMAKE_ARGS)
# Extra arguments for ctest, e.g. CTEST_ARGS='-R Codec'
CTEST_ARGS ?=

INSTALL_DEPS := scripts/install-deps
# Debian's interpreter, which has the Python packages of scripts/install-deps python
# (a python3 earlier on PATH may be another installation).
PYTHON ?= /usr/bin/python3
CTEST_RUN = $(CTEST) --test-dir $(1) --output-on-failure --no-tests=error -j$(JOBS) $(CTEST_ARGS)

.PHONY: all build test test-i386 test-win32 test-asan test-clang test-all \
        configure-native configure-i386 configure-win32 configure-asan configure-clang \
        format format-check clean help

all: build

help:
	@sed -n '1,/^$$/p' Makefile | sed 's/^# \{0,1\}//'

# ---- native (the default test command) --------------------------------------
configure-native:
	$(INSTALL_DEPS) base tool
	$(CMAKE) -S . -B build/native -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CONFIGURE_ARGS)

build: configure-native
	$(CMAKE) --build build/native -j$(JOBS)

test: build
	$(call CTEST_RUN,build/native)

# The shortest float text of the WebAssembly module's search against
# std::to_chars for all 2^32 bit patterns, in JOBS threads (make test runs a
# strided sample of it).
.PHONY: test-float-sweep
test-float-sweep: configure-native
	$(CMAKE) --build build/native -j$(JOBS) --target orvel_convert_base_tests
	ORVEL_FLOAT_SWEEP=$(JOBS) build/native/bin/orvel_convert_base_tests --gtest_filter='FloatCharsSweep.*'

# ---- Linux i386 (-m32) -------------------------------------------------------
configure-i386:
	$(INSTALL_DEPS) base i386
	$(CMAKE) -S . -B build/i386 -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	    -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/linux-i386.cmake -DORVEL_GTEST_FROM_SOURCE=ON $(CONFIGURE_ARGS)

test-i386: configure-i386
	$(CMAKE) --build build/i386 -j$(JOBS)
	$(call CTEST_RUN,build/i386)

# ---- 32-bit Windows (MinGW-w64, run under Wine) -------------------------------
configure-win32:
	$(INSTALL_DEPS) base win32
	$(CMAKE) -S . -B build/win32 -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	    -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-i686.cmake -DORVEL_GTEST_FROM_SOURCE=ON $(CONFIGURE_ARGS)

test-win32: configure-win32
	$(CMAKE) --build build/win32 -j$(JOBS)
	scripts/wine-run.sh --prefix build/win32/wineprefix --init
	$(call CTEST_RUN,build/win32)

# ---- AddressSanitizer + UndefinedBehaviorSanitizer ---------------------------
configure-asan:
	$(INSTALL_DEPS) base asan tool
	$(CMAKE) -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DORVEL_SANITIZE=ON $(CONFIGURE_ARGS)

test-asan: configure-asan
	$(CMAKE) --build build/asan -j$(JOBS)
	$(call CTEST_RUN,build/asan)

# ---- clang++ -----------------------------------------------------------------
configure-clang:
	$(INSTALL_DEPS) base clang tool
	CC=clang CXX=clang++ $(CMAKE) -S . -B build/clang -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CONFIGURE_ARGS)

test-clang: configure-clang
	$(CMAKE) --build build/clang -j$(JOBS)
	$(call CTEST_RUN,build/clang)

test-all: test test-i386 test-win32 test-asan test-clang

# Later additions (fuzz smoke, valgrind, demo of the command-line tool) get
# their targets here.

# ---- fuzzing (clang++, libFuzzer) ----------------------------------------------
# make fuzz runs each fuzz target of fuzz/ for FUZZ_SECONDS over its seed corpus
# (scripts/make-seed-corpus) and prints its executions and findings; findings
# land in build/fuzz/findings/ and fail the target.
FUZZ_SECONDS ?= 300

.PHONY: fuzz fuzz-build fuzz-smoke
fuzz-build:
	$(INSTALL_DEPS) base fuzz
	$(CMAKE) -S fuzz -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ $(CMAKE_ARGS)
	$(CMAKE) --build build/fuzz -j$(JOBS)
	scripts/make-seed-corpus --build-dir build/fuzz

fuzz: fuzz-build
	fuzz/run-fuzzers.sh build/fuzz $(FUZZ_SECONDS)

# The short run of .ci/run.
fuzz-smoke:
	$(MAKE) fuzz FUZZ_SECONDS=60

# ---- valgrind memcheck -----------------------------------------------------------
# The native suite under valgrind, every error fatal. Each test program runs
# once (ORVEL_WHOLE_BINARY_TESTS), and the memory-flatness test parses fewer
# documents (ORVEL_FLATNESS_DOCUMENTS).
# nouserintercepts: the allocation tests' own operator new stays in place
# (valgrind still checks the malloc behind it). The Python package is left out:
# its tests would run the interpreter itself under memcheck (make test-asan
# checks them).
VALGRIND_OPTIONS ?= --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite --num-callers=30 \
    --soname-synonyms=somalloc=nouserintercepts --suppressions=$(CURDIR)/tests/alloc/valgrind.supp

.PHONY: test-valgrind
test-valgrind:
	$(INSTALL_DEPS) base valgrind
	$(CMAKE) -S . -B build/valgrind -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DORVEL_WHOLE_BINARY_TESTS=ON \
	    -DORVEL_BUILD_PYTHON=OFF $(CONFIGURE_ARGS)
	$(CMAKE) --build build/valgrind -j$(JOBS)
	ORVEL_FLATNESS_DOCUMENTS=10000 $(CTEST) --test-dir build/valgrind -T memcheck --output-on-failure --no-tests=error \
	    -j$(JOBS) --overwrite MemoryCheckCommand=$$(command -v valgrind) \
	    --overwrite "MemoryCheckCommandOptions=$(VALGRIND_OPTIONS)" $(CTEST_ARGS)

# ---- the command-line tool (the main job) -------------------------------------
# Builds the orvel tool (installing the tool group of scripts/install-deps
# first), writes the sample document from examples/sample.json,
# checks, dumps it and prints its statistics, renders build/sample.svg (the
# strokes, and the image and the word in their frame) and build/sample.png,
# (The rendering is checked by the test tool.cli.render_sample of make test.)
ORVEL_TOOL := build/native/bin/orvel

.PHONY: demo
demo:
	$(INSTALL_DEPS) base tool
	$(MAKE) configure-native
	$(CMAKE) --build build/native --target orvel_tool -j$(JOBS)
	$(ORVEL_TOOL) from-json examples/sample.json -o build/sample.orvel
	$(ORVEL_TOOL) check build/sample.orvel
	$(ORVEL_TOOL) dump build/sample.orvel
	$(ORVEL_TOOL) stat build/sample.orvel
	$(ORVEL_TOOL) svg build/sample.orvel -o build/sample.svg
	$(ORVEL_TOOL) png build/sample.orvel -o build/sample.png
	@echo "demo: wrote build/sample.orvel (with .images and .texts), build/sample.svg and build/sample.png"

# ---- the Python package (python/) ---------------------------------------------
# Installs the python group, builds the module in the native build and runs its
# pytest suite (make test runs it too once the group is installed), then follows
# the README: a virtual environment on Debian's interpreter, pip install of
# ./python, and the README's one-line check on the demo's sample.
PYTHON_VENV := build/python-venv

.PHONY: test-python
test-python: demo
	$(INSTALL_DEPS) python
	$(CMAKE) -S . -B build/native -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DORVEL_BUILD_PYTHON=ON $(CONFIGURE_ARGS)
	$(CMAKE) --build build/native -j$(JOBS)
	$(CTEST) --test-dir build/native --output-on-failure --no-tests=error -j$(JOBS) -R '^python\.' $(CTEST_ARGS)
	rm -rf $(PYTHON_VENV)
	$(PYTHON) -m venv --system-site-packages $(PYTHON_VENV)
	JOBS=$(JOBS) $(PYTHON_VENV)/bin/pip install --no-build-isolation --no-index ./python
	$(PYTHON_VENV)/bin/python examples/python/first_document.py build/sample.orvel

# ---- .NET (Mono) ---------------------------------------------------------------
# The C# binding (dotnet/) compiled with Mono's mcs beside liborvel.so (Mono and
# .NET find the native library beside the assembly), and the NuGet package with
# liborvel.so of the native build and Orvel.dll of the win32 build.
DOTNET_OUT := build/dotnet
DOTNET_FIXTURES := examples/sample.json tests/tools/fixtures/small.json tests/tools/fixtures/sources.json \
    $(wildcard examples/corpus/*.orvel) \
    $(addprefix tests/tools/fixtures/inkml/,tilt-time.inkml pixels.inkml word-cm.inkml normalised.inkml)
.PHONY: dotnet test-dotnet

dotnet: build
	$(INSTALL_DEPS) dotnet
	dotnet/build.sh $(DOTNET_OUT)
	cp -L build/native/lib/liborvel.so $(DOTNET_OUT)/liborvel.so
	build/native/bin/orvel from-json examples/sample.json -o $(DOTNET_OUT)/sample.orvel
	$(MAKE) configure-win32 >/dev/null
	$(CMAKE) --build build/win32 -j$(JOBS) --target orvel
	$(PYTHON) dotnet/pack.py --version 1.0.0 --assembly $(DOTNET_OUT)/Orvel.Net.dll \
	    --linux-x64 $(DOTNET_OUT)/liborvel.so --win-x86 build/win32/bin/Orvel.dll \
	    $(if $(wildcard LICENSE),--license LICENSE) -o $(DOTNET_OUT)/Orvel.1.0.0.nupkg

test-dotnet: dotnet
	$(PYTHON) tests/dotnet/make_fixtures.py build/native/bin/orvel $(DOTNET_OUT)/fixtures $(DOTNET_FIXTURES)
	cd $(DOTNET_OUT) && ORVEL_DOTNET_FIXTURES=$(CURDIR)/$(DOTNET_OUT)/fixtures ORVEL_TOOL=$(CURDIR)/build/native/bin/orvel \
	    nunit-console -nologo -noresult Orvel.Tests.dll
	mono $(DOTNET_OUT)/orvel-example.exe $(DOTNET_OUT)/sample.orvel
	mono $(DOTNET_OUT)/orvel-example.exe examples/corpus/inkml-office.orvel $(DOTNET_OUT)/office-copy.orvel
	$(PYTHON) tests/dotnet/check_package.py $(DOTNET_OUT)/Orvel.1.0.0.nupkg

# The binding on the benchmarks' ink page, against the native calls it wraps
# (the Release library of build/bench).
.PHONY: bench-dotnet
bench-dotnet: dotnet
	$(INSTALL_DEPS) base bench tool
	$(CMAKE) -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -g -DNDEBUG" \
	    -DORVEL_BUILD_BENCH=ON -DORVEL_BUILD_TESTS=OFF $(CONFIGURE_ARGS)
	$(CMAKE) --build build/bench --target orvel_bench orvel -j$(JOBS)
	mkdir -p build/bench/dotnet
	build/bench/bin/orvel_bench --save-ink-page=build/bench/dotnet/ink_page.orvel
	cp -L build/bench/lib/liborvel.so $(DOTNET_OUT)/Orvel.Net.dll build/bench/dotnet/
	mcs -nologo -langversion:6 -warnaserror+ -r:build/bench/dotnet/Orvel.Net.dll \
	    -out:build/bench/dotnet/Orvel.Bench.exe bench/dotnet/Bench.cs
	mono --optimize=all build/bench/dotnet/Orvel.Bench.exe build/bench/dotnet/ink_page.orvel $(or $(ROUNDS),7)

# ---- WebAssembly (emscripten) ------------------------------------------------------
# The library, its test programs and the npm package's module (wasm/, js/,
# assembled in build/wasm/js/package) built with emcmake (cmake/OrvelWasm.cmake:
# exceptions, memory growth, Node as the emulator), GoogleTest from Debian's
# sources as for the other cross builds. Release by default: -g keeps the
# DWARF sections, which slow the link and triple the test programs' size.
# WASM_EXCEPTIONS=js uses JavaScript exceptions (-fexceptions) instead of
# WebAssembly's own. emscripten's optimizer loads acorn from NODE_PATH. Each
# test program runs once (ORVEL_WHOLE_BINARY_TESTS): a Node process per test
# costs a minute on two cores, the whole suite in four processes two seconds;
# a failure still shows GoogleTest's report of each failing test.
WASM_BUILD_TYPE ?= Release
WASM_WHOLE_BINARY_TESTS ?= ON
WASM_EXCEPTIONS ?= wasm
WASM_BUILD ?= build/wasm
EMCMAKE ?= emcmake
WASM_ENV = NODE_PATH=/usr/share/nodejs$${NODE_PATH:+:$$NODE_PATH}

.PHONY: configure-wasm wasm test-wasm
configure-wasm:
	$(INSTALL_DEPS) base wasm
	$(WASM_ENV) $(EMCMAKE) $(CMAKE) -S . -B $(WASM_BUILD) -DCMAKE_BUILD_TYPE=$(WASM_BUILD_TYPE) \
	    -DORVEL_GTEST_FROM_SOURCE=ON -DORVEL_WASM_EXCEPTIONS=$(WASM_EXCEPTIONS) \
	    -DORVEL_WHOLE_BINARY_TESTS=$(WASM_WHOLE_BINARY_TESTS) \
	    "-DCMAKE_CROSSCOMPILING_EMULATOR=$$(command -v node);--no-experimental-fetch" $(CONFIGURE_ARGS)

# make wasm assembles the npm package only; test-wasm builds the test programs too.
wasm: configure-wasm
	$(WASM_ENV) $(CMAKE) --build $(WASM_BUILD) --target orvel_js_package -j$(JOBS)

test-wasm: configure-wasm
	$(WASM_ENV) $(CMAKE) --build $(WASM_BUILD) -j$(JOBS)
	$(call CTEST_RUN,$(WASM_BUILD))

# ---- the README's command blocks -----------------------------------------------
# Every sh, python and js block of README.md and of the docs it links, in order,
# as written, in a fresh copy of the tree (tests/readme/run_blocks.py says the
# rule and how a block is marked); logs in build/readme.
.PHONY: test-readme
test-readme:
	$(INSTALL_DEPS) base tool python wasm
	JOBS=$(JOBS) $(PYTHON) tests/readme/run_blocks.py . build/readme

# ---- the README's Install section ------------------------------------------------
# Its commands as they stand (Release, plain cmake, so warnings stay warnings),
# in a fresh copy of the tree, with g++ and with clang, then the hosts of
# examples/host against the install; any compiler warning fails the check.
.PHONY: install-check
install-check:
	$(INSTALL_DEPS) base tool clang
	CMAKE_BUILD_PARALLEL_LEVEL=$(JOBS) tests/packaging/readme_install.sh . gcc
	CMAKE_BUILD_PARALLEL_LEVEL=$(JOBS) tests/packaging/readme_install.sh . clang

# ---- Debian package ----------------------------------------------------------
# CPack's .deb of the native build (library, header, CMake and pkg-config
# packages, the tool when built), then its fields and file list checked.
.PHONY: package
package: build
	$(INSTALL_DEPS) package
	$(CMAKE) --build build/native --target package_check

# ---- benchmarks ----------------------------------------------------------------
# BENCH_ARGS go to the benchmark binary, e.g. BENCH_ARGS=--benchmark_filter=Ink or
# BENCH_ARGS=--rounds=3; TOOL_BENCH_ARGS to the tool's (bench/tool/);
# ORVEL_TOOL_BENCH_10X=1 adds the document at ten times the size. The growth
# families' samples land in build/bench/growth.csv, their plot in
# build/bench/growth.png (docs/performance.md shows a copy).
BENCH_ARGS ?=
# The plot needs the Debian python3 that python3-matplotlib (bench group) is for.
BENCH_PYTHON ?= $(shell test -x /usr/bin/python3 && echo /usr/bin/python3 || echo python3)

# make bench-geometry: the geometry operations beside plain loops over the same
# points, and the hit tests and erasing per query (docs/performance.md).
.PHONY: bench-geometry
bench-geometry:
	$(INSTALL_DEPS) base bench tool
	$(CMAKE) -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -g -DNDEBUG" \
	    -DORVEL_BUILD_BENCH=ON -DORVEL_BUILD_TESTS=OFF $(CONFIGURE_ARGS)
	$(CMAKE) --build build/bench --target orvel_geometry_bench -j$(JOBS)
	build/bench/bin/orvel_geometry_bench $(GEOMETRY_BENCH_ARGS)

.PHONY: bench
bench:
	$(INSTALL_DEPS) base bench tool
	$(CMAKE) -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -g -DNDEBUG" \
	    -DORVEL_BUILD_BENCH=ON -DORVEL_BUILD_TESTS=OFF $(CONFIGURE_ARGS)
	$(CMAKE) --build build/bench --target orvel_bench orvel_tool_bench -j$(JOBS)
	build/bench/bin/orvel_bench --growth_csv=build/bench/growth.csv $(BENCH_ARGS)
	$(BENCH_PYTHON) bench/plot_growth.py build/bench/growth.png build/bench/growth.csv
	build/bench/bin/orvel_tool_bench $(TOOL_BENCH_ARGS)
	@# The Python package on the same page, when its module is part of the build
	@# (scripts/install-deps python).
	@if $(CMAKE) --build build/bench --target help | grep -w orvel_python >/dev/null; then \
	    $(CMAKE) --build build/bench --target orvel_python -j$(JOBS) && \
	    $(PYTHON) bench/python_bench.py --bench build/bench/bin/orvel_bench --module-dir build/bench/python; \
	else echo "bench: the Python package's timings skipped (scripts/install-deps python)"; fi

# The tool's InkML conversions on files of 10,000 and 100,000 traces (traces/s).
.PHONY: bench-inkml
bench-inkml:
	$(INSTALL_DEPS) base bench tool
	$(CMAKE) -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -g -DNDEBUG" \
	    -DORVEL_BUILD_BENCH=ON -DORVEL_BUILD_TESTS=OFF $(CONFIGURE_ARGS)
	$(CMAKE) --build build/bench --target orvel_inkml_bench -j$(JOBS)
	build/bench/bin/orvel_inkml_bench $(BENCH_ARGS)

# The incremental reader in 4 KiB and 64-byte chunks against the whole-buffer
# parse, and the data-set document (70 MB) read through a pipe.
.PHONY: bench-incremental
bench-incremental:
	$(INSTALL_DEPS) base bench tool
	$(CMAKE) -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -g -DNDEBUG" \
	    -DORVEL_BUILD_BENCH=ON -DORVEL_BUILD_TESTS=OFF $(CONFIGURE_ARGS)
	$(CMAKE) --build build/bench --target orvel_incremental_bench -j$(JOBS)
	build/bench/bin/orvel_incremental_bench $(BENCH_ARGS)
	build/bench/bin/orvel_incremental_bench --data-set build/bench/data-set.orvel
	cat build/bench/data-set.orvel | build/bench/bin/orvel_incremental_bench --pipe
# The data-set importers (bench/datasets/): ndjson against simdjson's parse, the
# binary forms against a plain read, -j 6 against one thread, peak memory.
.PHONY: bench-datasets
bench-datasets:
	$(INSTALL_DEPS) base bench tool python
	$(CMAKE) -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -g -DNDEBUG" \
	    -DORVEL_BUILD_BENCH=ON -DORVEL_BUILD_TESTS=OFF $(CONFIGURE_ARGS)
	$(CMAKE) --build build/bench --target orvel_dataset_bench orvel_python -j$(JOBS)
	build/bench/bin/orvel_dataset_bench $(BENCH_ARGS)
	$(PYTHON) bench/dataset_python_bench.py --module-dir build/bench/python

# ---- formatting --------------------------------------------------------------
FORMAT_FILES = $(shell find include src convert tests tools examples bench fuzz python/src wasm/src \
    \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \) -type f 2>/dev/null)

format:
	$(INSTALL_DEPS) format
	clang-format -i $(FORMAT_FILES)

format-check:
	@$(INSTALL_DEPS) format
	@status=0; for f in $(FORMAT_FILES); do \
	    if ! clang-format --dry-run --Werror "$$f" >/dev/null 2>&1; then echo "needs formatting: $$f"; status=1; fi; \
	done; exit $$status

clean:
	rm -rf build
